/*
 * Checks the conversion of a double into at most sixteen decimal digits, an exponent and a sign,
 * and the shortening of such a result in place. A result and the standard library's exact
 * expansion are both written in one text form, so a single string comparison covers digits,
 * exponent and sign. A table of written-out results is checked against the conversion and the
 * library alike, then a sweep over the whole range of doubles relies on the library alone.
 * Rounding is tested on digit strings put together by hand, so it does not depend on the
 * conversion.
 */
#include "formatter/digit_string.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pelvor::formatter {
namespace {

// Only the first count places hold digits; whatever lies past them takes no part in a comparison.
std::string digitsOf(const DigitString& r) {
    return std::string(r.digits.data(), static_cast<std::size_t>(r.count));
}

std::string shown(const DigitString& r) {
    return (r.negative ? "-." : ".") + digitsOf(r) + "e" + std::to_string(r.exponent);
}

// The oracle, shown the same way: the standard conversion in scientific form at a precision at
// which it rounds nothing (767 significant digits hold the exact expansion of any double), cut
// after 16 digits.
std::string standardDigits(double value) {
    // Zero needs its own answer: stripping trailing zeros below would leave no digit, and the sign
    // would make -0.0 differ from 0.0.
    if (value == 0.0) {
        return ".0e0";
    }
    std::array<char, 800> text;
    // The sign is taken off so that text[0] is the first digit; it is put back in the result.
    char* const end = std::to_chars(text.data(), text.data() + text.size(), std::fabs(value),
                                    std::chars_format::scientific, 766)
                          .ptr;
    const char* const e = std::find(text.data(), end, 'e');
    int x = 0;
    // from_chars reads a minus sign but refuses a plus, so the plus is stepped over.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, x);
    // text[1] is the decimal point and is left out.
    std::string digits = text[0] + std::string(text.data() + 2, DigitString::maxDigits - 1);
    digits.erase(digits.find_last_not_of('0') + 1);
    // Moving the point in front of the first digit raises the exponent by one: 1.2345e+03 becomes
    // .12345e4.
    return (std::signbit(value) ? "-." : ".") + digits + "e" + std::to_string(x + 1);
}

// The value is 0.digits times ten to the exponent, so 1234.5 has "12345" and 4. Either zero has
// the single digit "0", exponent 0 and no sign.
struct Expansion {
    double value;
    const char* digits;
    int exponent;
    bool negative;
};

TEST(DigitString, SixteenDigitsOfTheExactExpansionCutNotRounded) {
    const std::vector<Expansion> table{
        {0.75, "75", 0, false},
        {1.5, "15", 1, false},
        {-2.5, "25", 1, true},
        {1.0, "1", 1, false},
        {1e22, "1", 23, false},
        {1234.5, "12345", 4, false},
        {0.3, "2999999999999999", 0, false},   // 0.29999999999999998889...
        {0.1, "1", 0, false},                  // 0.10000000000000000555...
        {1e23, "9999999999999999", 23, false}, // 99999999999999991611392
        {123456789012345678.0, "1234567890123456", 18, false},
        {0.57296961504, "5729696150399999", 0, false},
        {7.0540509e-9, "70540509", -8, false}, // 7.0540509000000003449...e-9,
        // The 17th digit rounds up and carries into the 16th: 1.61268048389109397...
        {1.612680483891094, "1612680483891093", 1, false},
        {1.557003701211364, "1557003701211363", 1, false},
        // The 17th digit is a true 0: 0.60478313536192840338...
        {0.6047831353619284, "6047831353619284", 0, false},
        {std::numeric_limits<double>::max(), "1797693134862315", 309, false},
        {std::numeric_limits<double>::min(), "2225073858507201", -307, false},
        {std::numeric_limits<double>::denorm_min(), "4940656458412465", -323, false},
        {-std::numeric_limits<double>::denorm_min(), "4940656458412465", -323, true},
        {0.0, "0", 0, false},
        {-0.0, "0", 0, false},
    };
    for (const Expansion& e : table) {
        const DigitString r = digitString(e.value);
        EXPECT_EQ(standardDigits(e.value), shown(r)) << e.value;
        EXPECT_EQ(digitsOf(r), e.digits) << e.value;
        EXPECT_EQ(r.exponent, e.exponent) << e.value;
        EXPECT_EQ(r.negative, e.negative) << e.value;
    }
}

// Gives the double nearest the text. When the text is out of range, from_chars leaves value
// untouched and the result is 0, as for the largest double rounded up to 1.797693134862316e+308.
double parsed(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Every binary exponent, normal and subnormal, with significands at the ends of their range and
// random ones; and in each binade the double nearest a 16-digit decimal (whose expansion runs
// into zeros or nines after the 16th digit), the one nearest the 17-digit tie between two such
// decimals, and the neighbours of each on either side. Every other value is taken negative. The
// integer expansion gives the oracle's digits.
TEST(DigitString, EveryBinaryExponentAtBesideAndBetweenTiesAsTheStandardConversion) {
    // The fixed seed gives the same values on every run.
    std::mt19937_64 random(32);
    std::vector<double> values;
    // The biased exponent 0 covers the subnormals; 2047 is left out because it encodes infinities
    // and NaNs.
    for (std::uint64_t biased = 0; biased < 2047; ++biased) {
        const std::uint64_t fractions[] = {0,
                                           1,
                                           2,
                                           (std::uint64_t{1} << 52) - 1,
                                           std::uint64_t{1} << 51,
                                           random(),
                                           random(),
                                           random(),
                                           random(),
                                           random()};
        for (const std::uint64_t fraction : fractions) {
            // The mask keeps the upper twelve bits of a random word out of the exponent and sign.
            const double v =
                std::bit_cast<double>(biased << 52 | (fraction & ((std::uint64_t{1} << 52) - 1)));
            if (v == 0.0) {
                continue;
            }
            values.push_back(v);
            if (fraction <= 2) {
                continue;
            }
            // Fifteen places after the point make sixteen significant digits, rounded here rather
            // than cut.
            std::array<char, 32> text;
            const auto end = std::to_chars(text.data(), text.data() + text.size(), v,
                                           std::chars_format::scientific, 15)
                                 .ptr;
            const std::string decimal(text.data(), end);
            const double at = parsed(decimal);
            const auto e = decimal.find('e');
            // A 5 put before the exponent is a 17th digit, halfway to the next 16-digit decimal.
            const double between = parsed(decimal.substr(0, e) + "5" + decimal.substr(e));
            for (const double near : {at, between}) {
                values.push_back(near);
                values.push_back(std::nextafter(near, 0.0));
                values.push_back(std::nextafter(near, std::numeric_limits<double>::infinity()));
            }
        }
    }
    values.push_back(std::numeric_limits<double>::max());
    int differences = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double v = k % 2 == 0 ? values[k] : -values[k];
        const std::string expected = standardDigits(v);
        const std::string got = shown(digitString(v));
        // The count rises for each mismatch, but only the first twenty are printed.
        if (got != expected && ++differences <= 20) {
            ADD_FAILURE() << v << ": " << got << ", expected " << expected;
        }
    }
    EXPECT_EQ(differences, 0);
    // Guards against a sweep that quietly shrinks: each exponent gives about 3 + 7 * 7 = 52
    // values, over 100000 in all.
    EXPECT_GT(values.size(), 60000u);
    RecordProperty("values", static_cast<int>(values.size()));
}

// n is the number of leading digits to keep, not of decimal places. carried is set when the carry
// leaves the first digit, which turns the string into "1" and raises the exponent by one.
struct Rounding {
    const char* digits;
    int exponent;
    bool negative;
    std::int64_t n;
    const char* roundedDigits;
    int roundedExponent;
    bool roundedNegative;
    bool carried;
};

// Only the first dropped digit decides: 124999 to two digits is 12, as the 4 goes down whatever
// follows. When no digit is left, the exponent stays and the minus sign goes.
TEST(DigitString, HalfUpRoundingOnTheDigitString) {
    const std::vector<Rounding> table{
        {"75", 0, false, 8, "75", 0, false, false},   // shorter: unchanged
        {"123", 0, false, 3, "123", 0, false, false}, // as long: unchanged
        {"5729696150399999", 0, false, 8, "57296962", 0, false, false},
        {"125", 0, false, 2, "13", 0, false, false}, // a tie goes up
        {"124999", 0, false, 2, "12", 0, false, false},
        {"12994", 0, false, 3, "13", 0, false, false}, // carry; trailing zero dropped
        {"1299", 0, false, 2, "13", 0, false, false},
        {"9999999999", 1, false, 9, "1", 2, false, true}, // carry out of the first digit
        {"9999999999", 1, true, 9, "1", 2, true, true},
        {"96", -3, true, 1, "1", -2, true, true},
        {"5", -8, true, 0, "1", -7, true, true},     // n = 0, first digit 5
        {"4999", -8, true, 0, "", -8, false, false}, // n = 0, nothing left
        {"1", -8, true, 0, "", -8, false, false},
        {"0", 0, false, 0, "", 0, false, false},
        {"0", 0, false, 5, "0", 0, false, false},
        {"1000000000000005", 1, true, 15, "100000000000001", 1, true, false},
        {"9999999999999999", 3, false, 15, "1", 4, false, true},
    };
    for (const Rounding& t : table) {
        DigitString r;
        r.count = static_cast<int>(std::string(t.digits).size());
        std::copy_n(t.digits, r.count, r.digits.begin());
        r.exponent = t.exponent;
        r.negative = t.negative;
        // r is rounded in place, so the checks below read the changed digits, exponent and sign.
        const bool carried = roundDigits(r, t.n);
        EXPECT_EQ(digitsOf(r), t.roundedDigits) << t.digits << " to " << t.n;
        EXPECT_EQ(r.exponent, t.roundedExponent) << t.digits << " to " << t.n;
        EXPECT_EQ(r.negative, t.roundedNegative) << t.digits << " to " << t.n;
        EXPECT_EQ(carried, t.carried) << t.digits << " to " << t.n;
    }
}

} // namespace
} // namespace pelvor::formatter
