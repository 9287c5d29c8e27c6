// F and E against a second, deliberately plain rendering (reference_fields.hpp), which shares no
// code with the editors.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "formatter/digit_string.hpp"
#include "formatter/field_editors.hpp"
#include "tests/formatter/reference_fields.hpp"

namespace pelvor::formatter {
namespace {

namespace item = formatter::items;
using namespace reference;

// Each field goes into a fresh record, so the text holds just that field, leading blanks included.
// It is returned as a copy because the record ends with the call.
std::string render(double value, const DataEdit& edit) {
    Record record;
    editItem(item::real(value), edit, record);
    return std::string(record.chars());
}

// Seventeen significant digits tell any two doubles apart, and the hexadecimal form shows the
// exact bits, so a failing neighbour can be reproduced. The longest pair of texts is about 50
// characters, within the buffer.
std::string describe(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", value, value);
    return text;
}

std::vector<double> testValues() {
    std::mt19937_64 random(7);
    // The fixed seed repeats the same sequence on each call, so both tests that use this list see
    // the same values and a failure comes back on the next run.
    std::vector<double> values{0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               0.5,
                               0.125,
                               2.5,
                               2.675,
                               0.3,
                               9.999999999,
                               0.9999996,
                               999.999999995,
                               99.999999995};
    auto withNeighbours = [&values](double v) {
        values.push_back(v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, std::numeric_limits<double>::infinity()));
    };
    // From the subnormal 1e-323 to the last finite power of ten. Reading the text avoids the error
    // that multiplying powers up would gather.
    for (int k = -323; k <= 308; ++k) {
        withNeighbours(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr));
    }
    for (int k = -1074; k <= 1023; ++k) {
        withNeighbours(std::ldexp(1.0, k));
    }
    // Arbitrary bit patterns: every exponent, every kind of expansion.
    for (int k = 0; k < 20000; ++k) {
        // An exponent field of all ones is an infinity or a NaN. exactExpansion would read those
        // bits as an ordinary number, so they must not enter the list.
        const double v = std::bit_cast<double>(random());
        if (std::isfinite(v)) {
            values.push_back(v);
        }
    }
    // Where the program's values lie.
    std::uniform_real_distribution<double> unit(-2.0, 2.0);
    std::uniform_real_distribution<double> decades(-12.0, 3.0);
    for (int k = 0; k < 40000; ++k) {
        values.push_back(unit(random));
        values.push_back((k % 2 == 0 ? 1 : -1) * std::pow(10.0, decades(random)));
    }
    // Decimals of 1 to 17 digits ending in 5 (ties of the rounding), and 16-digit decimals,
    // whose doubles have expansions with runs of 0 or 9 after the 16th digit; with neighbours.
    for (int k = 0; k < 30000; ++k) {
        const int length = 1 + static_cast<int>(random() % 17);
        std::string digits;
        for (int j = 0; j < length; ++j) {
            digits += static_cast<char>('0' + random() % 10);
        }
        // Even rounds force a last 5: "125" with exponent 0 is 0.125, a tie at two places. Odd
        // rounds fill up with 7s or cut the 17th digit, so "42" becomes 42 followed by fourteen
        // 7s.
        if (k % 2 == 0) {
            digits.back() = '5';
        } else {
            digits.resize(16, '7');
        }
        const int exponent = static_cast<int>(random() % 41) - 20;
        withNeighbours(
            std::strtod(("0." + digits + "e" + std::to_string(exponent)).c_str(), nullptr));
    }
    return values;
}

TEST(RealReference, DigitStringsMatchTheExactExpansion) {
    int failures = 0;
    for (const double v : testValues()) {
        const Exact x = exactExpansion(v);
        const DigitString r = digitString(v);
        const std::string digits(r.digits.data(), static_cast<std::size_t>(r.count));
        if (digits != sixteen(x) || r.exponent != x.p ||
            r.negative != (std::signbit(v) && v != 0)) {
            ADD_FAILURE() << describe(v) << ": " << digits << " p=" << r.exponent << ", expected "
                          << sixteen(x) << " p=" << x.p;
            if (++failures == 20) {
                return;
            }
        }
    }
}

TEST(RealReference, FixedAndExponentFieldsMatchTheReference) {
    std::mt19937 random(11);
    int failures = 0;
    // A mismatch does not end the test. The caller looks at the count only after all seven fields
    // of a value, so it can pass 20 by a few.
    auto check = [&failures](double v, const DataEdit& edit, const std::string& expected) {
        const std::string got = render(v, edit);
        if (got != expected) {
            ADD_FAILURE() << describe(v) << " " << (edit.code == code::F ? "F" : "E") << edit.w
                          << "." << edit.d << "E" << edit.e << ": \"" << got << "\", expected \""
                          << expected << "\"";
            ++failures;
        }
    };
    long fields = 0;
    for (const double v : testValues()) {
        const Exact x = exactExpansion(v);
        // The program's own descriptors, then arbitrary ones; F also at a width that holds
        // every text of up to 20 decimals.
        check(v, {code::F, 12, 8, 2}, referenceFixed(v, x, 12, 8));
        check(v, {code::F, 11, 8, 2}, referenceFixed(v, x, 11, 8));
        check(v, {code::E, 13, 5, 2}, referenceExponent(v, x, 13, 5, 2));
        check(v, {code::E, 12, 6, 2}, referenceExponent(v, x, 12, 6, 2));
        const auto wF = static_cast<std::int32_t>(random() % 46);
        const auto dF = static_cast<std::int32_t>(random() % 21);
        check(v, {code::F, wF, dF, 2}, referenceFixed(v, x, wF, dF));
        // The same d once more, since a narrow random width often gives only asterisks and hides
        // the digits. The largest double needs 309 digits, a point, 20 decimals and a sign, 331
        // characters, so 340 is enough.
        check(v, {code::F, 340, dF, 2}, referenceFixed(v, x, 340, dF));
        const auto wE = static_cast<std::int32_t>(random() % 31);
        const auto dE = static_cast<std::int32_t>(random() % 21);
        const auto eE = static_cast<std::int32_t>(random() % 5);
        // An exponent width of 0 to 4 reaches each form of the exponent. For p = -100, three
        // places give E-100, two drop the letter and give -100, and one fills the field with
        // asterisks.
        check(v, {code::E, wE, dE, eE}, referenceExponent(v, x, wE, dE, eE));
        fields += 7;
        if (failures >= 20) {
            return;
        }
    }
    // Keeps the test from passing on a list that has shrunk by accident.
    EXPECT_GT(fields, 500000);
}

// Where the fields' digits change from one rounded integer to the digit string: F with 9 and 10
// places, whole parts of 9 and 10 digits, a last place at the 15th and 16th digit, E with 9 and
// 10 digits, exponents at the ends of the integer's range; every d around every power of ten.
TEST(RealReference, FieldsAtTheEdgesOfTheIntegerDigits) {
    std::vector<double> values;
    auto withNeighbours = [&values](double v) {
        double below = v;
        double above = v;
        values.push_back(v);
        for (int k = 0; k < 2; ++k) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
            values.push_back(below);
            values.push_back(above);
        }
    };
    for (int k = -32; k <= 18; ++k) {
        const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        withNeighbours(power);
        // For a power of 1 this is 0.9999999995, nine 9s and a 5: nine digits carry into a new
        // first digit and raise the exponent. The neighbours fall on both sides of that tie.
        withNeighbours(power * (1 - 0.5e-9));  // rounds up to the power at nine digits
        withNeighbours(power * (1 - 0.5e-10)); // but not at nine places of ten digits
        // Half a unit of some place: 0.005 with d = 2 gives .01, while its neighbour below gives
        // .00.
        withNeighbours(power * 0.5);
        // A negative value that rounds to nothing loses its minus sign: -0.0095 with d = 1 prints
        // as .0.
        withNeighbours(-power * 0.95);
    }
    withNeighbours(999999999.5);
    withNeighbours(999999999.4);
    // With d = 0 this rounds up to 2^32, one more than 32 unsigned bits hold.
    withNeighbours(4294967295.5);
    // Here p is -307, so an exponent width of 1 must give asterisks.
    withNeighbours(std::numeric_limits<double>::min());
    int failures = 0;
    for (const double v : values) {
        const Exact x = exactExpansion(v);
        for (std::int32_t d = 0; d <= 12; ++d) {
            // The narrow width leaves two characters for sign and whole part, so 100 with d = 2
            // overflows into asterisks. Forty holds every value listed here.
            for (const std::int32_t w : {d + 3, 40}) {
                const std::string expected = referenceFixed(v, x, w, d);
                const std::string got = render(v, {code::F, w, d, 2});
                // Mismatches past the twentieth are counted but not printed.
                if (got != expected && ++failures <= 20) {
                    ADD_FAILURE() << describe(v) << " F" << w << "." << d << ": \"" << got
                                  << "\", expected \"" << expected << "\"";
                }
            }
        }
        for (std::int32_t d = 0; d <= 11; ++d) {
            for (const std::int32_t e : {1, 2, 3}) {
                // Exactly the sign, the point, d digits, the letter E, the exponent's sign and e
                // digits. With d = 5 and e = 2 that is 11, so a positive value gets one leading
                // blank.
                const std::int32_t w = d + e + 4;
                const std::string expected = referenceExponent(v, x, w, d, e);
                const std::string got = render(v, {code::E, w, d, e});
                if (got != expected && ++failures <= 20) {
                    ADD_FAILURE() << describe(v) << " E" << w << "." << d << "E" << e << ": \""
                                  << got << "\", expected \"" << expected << "\"";
                }
            }
        }
    }
}

} // namespace
} // namespace pelvor::formatter
