#include "formatter/integer_digits.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pelvor::formatter {
namespace {

std::string backwards(std::uint32_t value, std::int64_t count) {
    std::array<char, 64> buffer{};
    char* const end = buffer.data() + buffer.size();
    char* const first = digitsBackwards(value, count, end);
    return std::string(first, end);
}

std::string padded(std::uint32_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*u", width, value);
    return text;
}

TEST(IntegerDigits, Backwards) {
    struct Case {
        std::uint32_t value;
        std::int64_t count;
        const char* text;
    };
    const std::vector<Case> table{
        {0, 0, ""},
        {7, 0, ""},
        {7, 1, "7"},
        {0, 1, "0"},
        {7, 3, "007"},
        {18, 2, "18"},
        {18, 3, "018"},
        {1234, 4, "1234"},
        {12345, 5, "12345"},
        {38926, 5, "38926"},
        {705405, 6, "705405"},
        {1234567, 7, "1234567"},
        {57296962, 8, "57296962"},
        {97891067, 9, "097891067"},
        {123456789, 9, "123456789"},
        {4294967295, 10, "4294967295"},
        {4294967295, 12, "004294967295"},
        {5, 20, "00000000000000000005"},
        // Only the lowest `count` digits.
        {123456789, 4, "6789"},
        {123456789, 8, "23456789"},
    };
    for (const Case& c : table) {
        EXPECT_EQ(backwards(c.value, c.count), c.text) << c.value << " in " << c.count;
    }
}

// The counts of every step (eight, four, two, one) and their mixtures, over values of every
// length, against a plain conversion.
TEST(IntegerDigits, BackwardsAgreesWithAPlainConversion) {
    std::uint32_t value = 1;
    for (int k = 0; k < 4000; ++k) {
        value = value * 2654435761u + 12345u;
        const std::uint32_t v = value >> (k % 32);
        for (int count = 0; count <= 20; ++count) {
            std::string expected = padded(v, count);
            expected = expected.substr(expected.size() - static_cast<std::size_t>(count));
            ASSERT_EQ(backwards(v, count), expected) << v << " in " << count;
        }
    }
}

TEST(IntegerDigits, EightAtOnce) {
    // The two divisions by multiplication hold for every value their lanes can hold.
    for (std::uint64_t n = 0; n < 10000; ++n) {
        ASSERT_EQ(n * 10486 >> 20, n / 100) << n;
    }
    for (std::uint64_t n = 0; n < 100; ++n) {
        ASSERT_EQ(n * 103 >> 10, n / 10) << n;
    }
    auto text = [](std::uint32_t v) {
        // The bytes around the eight are left alone.
        std::array<char, 10> bytes{};
        bytes.fill('#');
        eightDigits(v, bytes.data() + 1);
        return std::string(bytes.data(), bytes.size());
    };
    for (const std::uint32_t v : {0u, 1u, 9u, 10u, 99u, 100u, 1234u, 9999u, 10000u, 10001u,
                                  12345678u, 57296962u, 10000000u, 99999999u}) {
        EXPECT_EQ(text(v), "#" + padded(v, 8) + "#") << v;
    }
    // Every value with a stride that reaches each digit position with every digit. (All 10^8
    // values agree; that takes too long for every run.)
    for (std::uint32_t v = 0; v < 100'000'000; v += 9973) {
        ASSERT_EQ(text(v), "#" + padded(v, 8) + "#") << v;
    }
}

TEST(IntegerDigits, Count) {
    EXPECT_EQ(digitCount(0), 0);
    EXPECT_EQ(digitCount(1), 1);
    EXPECT_EQ(digitCount(9), 1);
    EXPECT_EQ(digitCount(10), 2);
    EXPECT_EQ(digitCount(999), 3);
    EXPECT_EQ(digitCount(1000), 4);
    EXPECT_EQ(digitCount(4294967295u), 10);
    EXPECT_EQ(digitCount(10'000'000'000'000'000'000u), 20);
    EXPECT_EQ(digitCount(~std::uint64_t{0}), 20);
    // On both sides of every power of ten and of every power of two.
    for (std::size_t k = 1; k < powersOfTen.size(); ++k) {
        EXPECT_EQ(digitCount(powersOfTen[k] - 1), static_cast<int>(k)) << k;
        EXPECT_EQ(digitCount(powersOfTen[k]), static_cast<int>(k) + 1) << k;
    }
    for (int b = 0; b < 64; ++b) {
        const std::uint64_t p = std::uint64_t{1} << b;
        EXPECT_EQ(digitCount(p), static_cast<int>(std::to_string(p).size())) << b;
        EXPECT_EQ(digitCount(p - 1 + p), static_cast<int>(std::to_string(p - 1 + p).size())) << b;
    }
}

} // namespace
} // namespace pelvor::formatter
