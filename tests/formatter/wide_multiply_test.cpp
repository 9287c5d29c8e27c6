#include "formatter/scaled_integer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace pelvor::formatter {
namespace {

constexpr std::uint64_t all = std::numeric_limits<std::uint64_t>::max();

// a * b by adding a shifted once for every bit of b: slow and plain.
WideProduct byBits(std::uint64_t a, std::uint64_t b) {
    WideProduct sum;
    for (int bit = 0; bit < 64; ++bit) {
        if ((b >> bit & 1) == 0) {
            continue;
        }
        const std::uint64_t low = a << bit;
        const std::uint64_t high = bit == 0 ? 0 : a >> (64 - bit);
        sum.low += low;
        sum.high += high + (sum.low < low ? 1 : 0);
    }
    return sum;
}

// floor(p / 2^shift) one bit at a time, with whether it fits in 64 bits.
bool shiftedByBits(WideProduct p, int shift, std::uint64_t& result) {
    for (int k = 0; k < shift; ++k) {
        p.low = p.low >> 1 | p.high << 63;
        p.high >>= 1;
    }
    result = p.low;
    return p.high == 0;
}

std::vector<std::uint64_t> factors() {
    std::vector<std::uint64_t> values{0,
                                      1,
                                      2,
                                      0xFFFF'FFFF,
                                      0x1'0000'0000,
                                      0x1'0000'0001,
                                      all,
                                      all - 1,
                                      std::uint64_t{1} << 63,
                                      (std::uint64_t{1} << 53) - 1, // the largest significand
                                      7450580596923828125};         // 5^27
    std::mt19937_64 random(3);
    for (int k = 0; k < 300; ++k) {
        // Every width, so that the carries between the halves are taken and not taken.
        values.push_back(random() >> (k % 64));
    }
    return values;
}

TEST(WideMultiply, ProductOfTheHalvesIsTheFullProduct) {
    static_assert(portableProduct(all, all).high == all - 1 && portableProduct(all, all).low == 1);
    const std::vector<std::uint64_t> values = factors();
    for (const std::uint64_t a : values) {
        for (const std::uint64_t b : values) {
            const WideProduct expected = byBits(a, b);
            const WideProduct got = portableProduct(a, b);
            ASSERT_EQ(got.high, expected.high) << a << " * " << b;
            ASSERT_EQ(got.low, expected.low) << a << " * " << b;
        }
    }
}

// The compiler's 128-bit product where it has one, the halves where it has not: the same
// results, and the same refusal of a result of 64 bits or more, at every shift.
TEST(WideMultiply, ShiftedProductAtEveryShift) {
    // The header's examples, evaluated while compiling.
    constexpr auto shifted = [](std::uint64_t a, std::uint64_t b, int shift) {
        std::uint64_t r = 0;
        return shiftedProduct(a, b, shift, r) ? r : all;
    };
    static_assert(shifted(std::uint64_t{1} << 40, std::uint64_t{1} << 40, 70) == 1024);
    static_assert(shifted(std::uint64_t{1} << 40, std::uint64_t{1} << 40, 10) == all);
    const std::vector<std::uint64_t> values = factors();
    for (std::size_t i = 0; i < values.size(); i += 7) {
        for (std::size_t j = 0; j < values.size(); j += 3) {
            const WideProduct product = byBits(values[i], values[j]);
            for (int shift = 0; shift < 128; ++shift) {
                std::uint64_t expected = 0;
                const bool fits = shiftedByBits(product, shift, expected);
                std::uint64_t viaHalves = 0;
                std::uint64_t viaProduct = 0;
                ASSERT_EQ(shiftedRight(product, shift, viaHalves), fits)
                    << values[i] << " * " << values[j] << " >> " << shift;
                ASSERT_EQ(shiftedProduct(values[i], values[j], shift, viaProduct), fits)
                    << values[i] << " * " << values[j] << " >> " << shift;
                if (fits) {
                    ASSERT_EQ(viaHalves, expected)
                        << values[i] << " * " << values[j] << " >> " << shift;
                    ASSERT_EQ(viaProduct, expected)
                        << values[i] << " * " << values[j] << " >> " << shift;
                }
            }
        }
    }
}

} // namespace
} // namespace pelvor::formatter
