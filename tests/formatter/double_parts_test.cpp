/*
 * Checks that a double splits into an integer significand and a power of two that multiply back to
 * it exactly, and that 2^n gets the decimal exponent its exact expansion shows.
 */
#include "formatter/double_parts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/formatter/reference_fields.hpp"

namespace pelvor::formatter {
namespace {

TEST(DoubleParts, SignificandAndPowerOfTwo) {
    struct Case {
        double value;
        std::uint64_t significand;
        int exponent;
        bool normal;
    };
    // 0.1 is 1.6 x 2^-4, so with the significand's top bit at 2^52 its exponent is -4 - 52 = -56.
    // min() and denorm_min() share -1074 and differ only in the significand.
    const std::vector<Case> table{
        {1.0, std::uint64_t{1} << 52, -52, true},
        {1.5, std::uint64_t{3} << 51, -52, true},
        {0.1, 0x1999999999999A, -56, true},
        {std::numeric_limits<double>::max(), (std::uint64_t{1} << 53) - 1, 971, true},
        {std::numeric_limits<double>::min(), std::uint64_t{1} << 52, -1074, true},
        {std::numeric_limits<double>::denorm_min(), 1, -1074, false},
        {0.0, 0, -1074, false},
    };
    for (const Case& c : table) {
        const DoubleParts parts = doubleParts(c.value);
        EXPECT_EQ(parts.significand, c.significand) << c.value;
        EXPECT_EQ(parts.exponent, c.exponent) << c.value;
        EXPECT_EQ(parts.normal(), c.normal) << c.value;
        EXPECT_EQ(std::ldexp(static_cast<double>(parts.significand), parts.exponent), c.value);
    }
}

// The decimal exponent of every power of two a double can be, against its exact expansion:
// 2^n = 0.d... x 10^p, so floor(n log10 2) = p - 1.
TEST(DoubleParts, DecimalExponentOfEveryPowerOfTwo) {
    for (int n = -1074; n <= 1023; ++n) {
        const reference::Exact x = reference::exactExpansion(std::ldexp(1.0, n));
        // For n = -1, 0.5 is 0.5 x 10^0, so p = 0 and the result must be -1: a floor, not a
        // truncation to 0.
        ASSERT_EQ(decimalExponentOf(n), x.p - 1) << n;
    }
}

} // namespace
} // namespace pelvor::formatter
