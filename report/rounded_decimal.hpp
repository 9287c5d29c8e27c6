#pragma once
// A real rounded half up to a number of decimal places or of significant digits, as one integer,
// by exact integer arithmetic: the fast way for the values of moderate size that every field of
// the program shows.
//
// The F and E editors round the 16-digit string of a value (real_digits.hpp) half up. When the
// digit rounded on is one of those 16, that is the same as rounding the exact value half up:
// both round up exactly when that digit of the exact expansion is 5 or more. An integer rounding
// of the exact value then gives the digits without making the string at all:
//   0.97891067 to 8 places      -> 97891067
//   0.57296961504 to 8 places   -> 57296962
//   0.389263 to 5 digits        -> 38926, p = 0       (.38926E+00)
//   0.9999996 to 5 digits       -> 10000, p = 1       (the carry raises the exponent)
// Outside the ranges named below the functions decline and the editors take the digit string.
// Defined in the header, so that the editors have them inlined.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "report/decimal_digits.hpp"

namespace pelvor::report {

// The largest power of ten the value is scaled by: 5^27 still fits in 63 bits.
inline constexpr int maxDecimalScale = 27;

namespace detail {

__extension__ using Unsigned128 = unsigned __int128; // a GCC extension, also in mingw-w64

constexpr std::array<std::uint64_t, maxDecimalScale + 1> powersOfFive = [] {
    std::array<std::uint64_t, maxDecimalScale + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) {
        p[k] = p[k - 1] * 5;
    }
    return p;
}();

constexpr std::uint64_t tenTo15 = powersOfTen[15];
constexpr std::uint64_t tenTo16 = powersOfTen[16];

struct Scaled {
    std::uint64_t floor;   // floor(v * 10^k)
    std::uint64_t rounded; // floor(v * 10^k + 1/2)
};

// v * 10^k for v = m * 2^q is m * 5^k * 2^(q+k): one product of at most 53 + 63 bits, shifted
// right by s = -(q + k). A shift of 0 or less would make v * 10^k an integer of at least 2^52
// (v normal) and so beyond 10^15: the callers never want it. False when floor(v * 10^k) is 10^16
// or more.
constexpr bool scale(double magnitude, int k, Scaled& out) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int q = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        q = biased - 1075;
    }
    const int s = -(q + k);
    if (s <= 0) {
        return false;
    }
    const Unsigned128 product = Unsigned128{m} * powersOfFive[static_cast<std::size_t>(k)];
    // The product is below 2^116, so half of 2^s with s > 116 does not reach 1 either.
    if (s > 116) {
        out = {0, 0};
        return true;
    }
    // One shift gives both: t = floor(2 v 10^k), floor(v 10^k) = floor(t / 2) and
    // floor(v 10^k + 1/2) = floor((t + 1) / 2).
    const Unsigned128 twice = product >> (s - 1);
    if (twice >= 2 * Unsigned128{tenTo16}) {
        return false;
    }
    const auto t = static_cast<std::uint64_t>(twice);
    out = {t >> 1, (t + 1) >> 1};
    return true;
}

} // namespace detail

// round(|v| * 10^places) for a finite magnitude, 0 <= places <= maxDecimalScale, when
// |v| * 10^places < 10^15: then the last place is at most the 16th significant digit.
// 1.5 to 8 places -> 150000000; 1e-12 to 8 places -> 0.
constexpr bool roundToPlaces(double magnitude, int places, std::uint64_t& rounded) {
    detail::Scaled scaled{};
    if (places < 0 || places > maxDecimalScale || !detail::scale(magnitude, places, scaled) ||
        scaled.floor >= detail::tenTo15) {
        return false;
    }
    rounded = scaled.rounded;
    return true;
}

// |v| = 0.d1 d2 ... x 10^p with d1 not zero, rounded half up to `digits` significant digits:
// 10^(digits-1) <= rounded < 10^digits, a carry out of the first digit raising p. For a normal,
// non-zero magnitude, 1 <= digits <= 15 and 0 <= digits - p <= maxDecimalScale.
constexpr bool roundToDigits(double magnitude, int digits, std::uint64_t& rounded, int& p) {
    const auto biased = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52);
    if (biased == 0 || digits < 1 || digits > 15) {
        return false;
    }
    // 2^(q+52) <= v < 2^(q+53), so p is this guess or one more. (The factor is a little below
    // log10(2): far beyond the range of the program's values the guess can be one too high,
    // and is declined, or one too low more.)
    p = ((((biased - 1075) + 52) * 78913) >> 18) + 1;
    const int k = digits - p;
    detail::Scaled scaled{};
    if (k < 0 || k > maxDecimalScale || !detail::scale(magnitude, k, scaled)) {
        return false;
    }
    const std::uint64_t low = powersOfTen[static_cast<std::size_t>(digits - 1)];
    const std::uint64_t high = powersOfTen[static_cast<std::size_t>(digits)];
    if (scaled.floor < low) {
        return false;
    }
    // One digit fewer: floor(v 10^(k-1) + 1/2) is floor((floor(v 10^k) + 5) / 10).
    while (scaled.floor >= high) {
        scaled.rounded = (scaled.floor + 5) / 10;
        scaled.floor /= 10;
        ++p;
    }
    rounded = scaled.rounded;
    if (rounded == high) {
        rounded = low;
        ++p;
    }
    return true;
}

} // namespace pelvor::report
