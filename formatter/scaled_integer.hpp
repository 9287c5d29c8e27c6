#pragma once
// A real rounded half up to a number of decimal places or of significant digits, as one integer,
// by exact integer arithmetic: the fast way for the values of moderate size that every field of
// the program shows.
//
// The F and E editors round the 16-digit string of a value (digit_string.hpp) half up. When the
// digit rounded on is one of those 16, that is the same as rounding the exact value half up:
// both round up exactly when that digit of the exact expansion is 5 or more. An integer rounding
// of the exact value then gives the digits without making the string at all:
//   0.97891067 to 8 places      -> 97891067
//   0.57296961504 to 8 places   -> 57296962
//   0.389263 to 5 digits        -> 38926, p = 0       (.38926E+00)
//   0.9999996 to 5 digits       -> 10000, p = 1       (the carry raises the exponent)
// Outside the ranges named below the functions decline and the editors take the digit string
// (digit_string.hpp), the one exact source.
// Defined in the header, so that the editors have them inlined.

#include <array>
#include <cstddef>
#include <cstdint>

#include "formatter/double_parts.hpp"
#include "formatter/integer_digits.hpp"
#include "formatter/wide_multiply.hpp"

namespace pelvor::formatter {

// The largest power of ten the value is scaled by: 5^27 still fits in 63 bits.
inline constexpr int maxDecimalScale = 27;

namespace detail {

constexpr std::array<std::uint64_t, maxDecimalScale + 1> powersOfFive = [] {
    std::array<std::uint64_t, maxDecimalScale + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) {
        p[k] = p[k - 1] * 5;
    }
    return p;
}();

struct Scaled {
    std::uint64_t floor;   // floor(v * 10^k)
    std::uint64_t rounded; // floor(v * 10^k + 1/2)
};

// v * 10^k for v = m * 2^q is m * 5^k * 2^(q+k): one product of at most 53 + 63 bits, shifted
// right by s = -(q + k). A shift of 0 or less would make v * 10^k an integer of at least 2^52
// (v normal) and so beyond 10^15: the callers never want it. False when floor(v * 10^k) is 2^63
// or more.
constexpr bool scale(double magnitude, int k, Scaled& out) {
    const DoubleParts v = doubleParts(magnitude);
    const int s = -(v.exponent + k);
    if (s <= 0) {
        return false;
    }
    // The product is below 2^116, so half of 2^s with s > 116 does not reach 1 either.
    if (s > 116) {
        out = {0, 0};
        return true;
    }
    // One shift gives both: t = floor(2 v 10^k), floor(v 10^k) = floor(t / 2) and
    // floor(v 10^k + 1/2) = floor((t + 1) / 2), taken as the half and its last bit so that no
    // t overflows.
    std::uint64_t t = 0;
    if (!shiftedProduct(v.significand, powersOfFive[static_cast<std::size_t>(k)], s - 1, t)) {
        return false;
    }
    out = {t >> 1, (t >> 1) + (t & 1)};
    return true;
}

// |v| = 0.d1 d2 ... x 10^p with d1 not zero: the integer of its first n digits, cut and rounded
// half up, 10^(n-1) <= floor < 10^n and rounded up to 10^n. For a normal, non-zero magnitude and
// 0 <= n - p <= maxDecimalScale.
constexpr bool leadingDigits(double magnitude, int n, Scaled& scaled, int& p) {
    const DoubleParts v = doubleParts(magnitude);
    if (!v.normal()) {
        return false;
    }
    // 2^(q+52) <= v < 2^(q+53), so p is this or one more.
    p = decimalExponentOf(v.exponent + DoubleParts::significandBits) + 1;
    const int k = n - p;
    if (k < 0 || k > maxDecimalScale || !scale(magnitude, k, scaled)) {
        return false;
    }
    if (scaled.floor < powersOfTen[static_cast<std::size_t>(n - 1)]) {
        return false;
    }
    // One digit fewer: floor(v 10^(k-1) + 1/2) is floor((floor(v 10^k) + 5) / 10).
    while (scaled.floor >= powersOfTen[static_cast<std::size_t>(n)]) {
        scaled.rounded = (scaled.floor + 5) / 10;
        scaled.floor /= 10;
        ++p;
    }
    return true;
}

} // namespace detail

// round(|v| * 10^places) for a finite magnitude, 0 <= places <= maxDecimalScale, when
// |v| * 10^places < 10^15: then the last place is at most the 16th significant digit.
// 1.5 to 8 places -> 150000000; 1e-12 to 8 places -> 0.
constexpr bool roundToPlaces(double magnitude, int places, std::uint64_t& rounded) {
    detail::Scaled scaled{};
    if (places < 0 || places > maxDecimalScale || !detail::scale(magnitude, places, scaled) ||
        scaled.floor >= powersOfTen[15]) {
        return false;
    }
    rounded = scaled.rounded;
    return true;
}

// |v| = 0.d1 d2 ... x 10^p with d1 not zero, rounded half up to `digits` significant digits:
// 10^(digits-1) <= rounded < 10^digits, a carry out of the first digit raising p. For a normal,
// non-zero magnitude, 1 <= digits <= 15 and 0 <= digits - p <= maxDecimalScale.
constexpr bool roundToDigits(double magnitude, int digits, std::uint64_t& rounded, int& p) {
    detail::Scaled scaled{};
    if (digits < 1 || digits > 15 || !detail::leadingDigits(magnitude, digits, scaled, p)) {
        return false;
    }
    rounded = scaled.rounded;
    if (rounded == powersOfTen[static_cast<std::size_t>(digits)]) {
        rounded = powersOfTen[static_cast<std::size_t>(digits - 1)];
        ++p;
    }
    return true;
}

} // namespace pelvor::formatter
