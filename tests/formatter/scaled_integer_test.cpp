#include "formatter/scaled_integer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/formatter/reference_fields.hpp"

namespace pelvor::formatter {
namespace {

constexpr std::uint64_t places(double v, int n) {
    std::uint64_t rounded = 0;
    return roundToPlaces(v, n, rounded) ? rounded : ~std::uint64_t{0};
}

struct Significant {
    std::uint64_t rounded;
    int p;
};

constexpr Significant digits(double v, int n) {
    Significant s{~std::uint64_t{0}, 0};
    if (!roundToDigits(v, n, s.rounded, s.p)) {
        s.rounded = ~std::uint64_t{0};
    }
    return s;
}

// The header's worked examples, evaluated while compiling.
static_assert(places(0.97891067, 8) == 97891067);
static_assert(places(0.57296961504, 8) == 57296962);
static_assert(places(1.5, 8) == 150000000);
static_assert(places(1e-12, 8) == 0);
static_assert(digits(0.389263, 5).rounded == 38926 && digits(0.389263, 5).p == 0);
static_assert(digits(0.9999996, 5).rounded == 10000 && digits(0.9999996, 5).p == 1);

constexpr std::uint64_t declined = ~std::uint64_t{0};

TEST(ScaledInteger, ToPlaces) {
    struct Case {
        double value;
        int places;
        std::uint64_t rounded;
    };
    const std::vector<Case> table{
        {0.0, 8, 0},
        {0.125, 2, 13}, // an exact tie goes up
        {0.375, 2, 38},
        {2.675, 2, 267}, // 2.67499999999999982236431605997495353221893310546875
        {0.5, 0, 1},
        {0.4999999999999999, 0, 0},
        {9.999999999, 8, 1000000000}, // the carry makes one digit more
        {0.0000000049999999, 8, 0},
        {0.000000005, 8, 1}, // 5.00000000000000010408...e-9
        {std::numeric_limits<double>::denorm_min(), 27, 0},
        {std::numeric_limits<double>::min(), 27, 0},
        {999999999999999.0, 0, 999999999999999},
        // 99999999999999.984375: the 15th digit is the last place and rounds up into a 16th.
        {99999999999999.99, 1, 1000000000000000},
        {1e-27, 27, 1},
        // Declined: the last place would be beyond the 16th digit, or the scale out of range.
        {1e15, 0, declined},
        {1e14, 1, declined},
        {1e8, 8, declined},
        {0.5, 28, declined},
        {0.5, -1, declined},
    };
    for (const Case& c : table) {
        EXPECT_EQ(places(c.value, c.places), c.rounded) << c.value << " to " << c.places;
    }
}

TEST(ScaledInteger, ToSignificantDigits) {
    struct Case {
        double value;
        int digits;
        std::uint64_t rounded;
        int p;
    };
    const std::vector<Case> table{
        {1.0, 5, 10000, 1},
        {0.1, 5, 10000, 0},
        {0.45041298765, 5, 45041, 0},
        {7.0540509e-9, 6, 705405, -8},
        {1.67246e-9, 6, 167246, -8},
        {9.99995, 5, 10000, 2}, // 9.99995000000000011653...: the carry raises p
        {9.99994999, 5, 99999, 1},
        {0.125, 2, 13, 0},
        {123456789.0, 9, 123456789, 9},
        {0.96, 1, 1, 1},
        {1e-20, 5, 10000, -19},  // 9.99999999999999945153...e-21
        {123456.0, 5, 12346, 6}, // 2^16 <= v < 2^17: the first guess of p is one too low
    };
    for (const Case& c : table) {
        const Significant s = digits(c.value, c.digits);
        EXPECT_EQ(s.rounded, c.rounded) << c.value << " to " << c.digits;
        EXPECT_EQ(s.p, c.p) << c.value << " to " << c.digits;
    }
    // Declined: zero and subnormals, digit counts outside 1 to 15, scales outside 0 to 27.
    for (const auto& [value, n] : std::vector<std::pair<double, int>>{
             {0.0, 5},
             {std::numeric_limits<double>::denorm_min(), 5},
             {0.5, 0},
             {0.5, 16},
             {1e-30, 5},
             {1e20, 5},
             {1234567.0, 5},
         }) {
        EXPECT_EQ(digits(value, n).rounded, declined) << value << " to " << n;
    }
}

// Wherever the integer roundings accept a value, they give what rounding the 16-digit string
// half up gives, and the integer of 16 digits is that string; over values of every size, those
// where the program's lie, and those at the edges of both: powers of ten, the 10^15 bound of F,
// ties.
TEST(ScaledInteger, AgreeWithTheDigitStringWhereverTheyAccept) {
    std::mt19937_64 random(29);
    std::vector<double> values;
    auto withNeighbours = [&values](double v) {
        double below = v;
        double above = v;
        values.push_back(v);
        for (int k = 0; k < 3; ++k) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
            values.push_back(below);
            values.push_back(above);
        }
    };
    for (int k = -40; k <= 25; ++k) {
        const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        withNeighbours(power);
        withNeighbours(power / 2);
        withNeighbours(power * 5);
        // Just below the next power, where a rounding carries out of the first digit.
        withNeighbours(power * (1 - 0.5e-9));
        withNeighbours(power * (1 - 0.5e-15));
    }
    for (int k = -100; k <= 60; ++k) {
        withNeighbours(std::ldexp(1.0, k));
    }
    std::uniform_real_distribution<double> decades(-30, 20);
    for (int k = 0; k < 20000; ++k) {
        // Binary fractions with few digits: exact ties of every rounding.
        values.push_back(
            std::ldexp(static_cast<double>(random() % 2000001), -static_cast<int>(random() % 40)));
        values.push_back(std::pow(10.0, decades(random)));
        if (k % 4 == 0) {
            values.push_back(std::fabs(std::bit_cast<double>(random())));
        }
    }

    long acceptedPlaces = 0;
    long acceptedDigits = 0;
    int failures = 0;
    for (const double v : values) {
        if (!std::isfinite(v)) {
            continue;
        }
        const reference::Exact x = reference::exactExpansion(v);
        for (int n = 0; n <= maxDecimalScale; ++n) {
            std::uint64_t rounded = 0;
            if (!roundToPlaces(v, n, rounded)) {
                continue;
            }
            ++acceptedPlaces;
            std::string s = reference::sixteen(x);
            int p = x.p;
            const long keep = p + n;
            std::uint64_t expected = 0;
            if (keep >= 0 && reference::roundHalfUp(s, p, std::min(keep, 16L))) {
                // The kept digits, as the integer of p + n digits they stand for (p after the
                // rounding, which a carry out of the first digit moves on by one).
                const int digits = p + n;
                const std::size_t length = static_cast<std::size_t>(digits);
                s.resize(length, '0');
                expected = std::stoull(s);
            }
            if (rounded != expected && ++failures <= 20) {
                ADD_FAILURE() << v << " to " << n << " places: " << rounded << ", expected "
                              << expected;
            }
        }
        for (int n = 1; n <= 15; ++n) {
            std::uint64_t rounded = 0;
            int p = 0;
            if (!roundToDigits(v, n, rounded, p)) {
                continue;
            }
            ++acceptedDigits;
            std::string s = reference::sixteen(x);
            int expectedP = x.p;
            reference::roundHalfUp(s, expectedP, n);
            s.resize(static_cast<std::size_t>(n), '0');
            const std::uint64_t expected = std::stoull(s);
            if ((rounded != expected || p != expectedP) && ++failures <= 20) {
                ADD_FAILURE() << v << " to " << n << " digits: " << rounded << " p=" << p
                              << ", expected " << expected << " p=" << expectedP;
            }
        }
    }
    EXPECT_GT(acceptedPlaces, 300000);
    EXPECT_GT(acceptedDigits, 300000);
}

} // namespace
} // namespace pelvor::formatter
