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

namespace pelvor::formatter {

// The full product of two 64-bit integers, shifted right: what scaling a double's significand by a
// power of five needs, on any target. Where the compiler has a 128-bit integer it does the work;
// elsewhere (32-bit targets) the product is put together from four 32-bit products.
//
//   shiftedProduct(1 << 40, 1 << 40, 70, r)  -> true, r = 2^10
//   shiftedProduct(1 << 40, 1 << 40, 10, r)  -> false: 2^70 does not fit in 64 bits
struct WideProduct {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// a * b from 32-bit halves, with no wider type: the plain way, on every target.
constexpr WideProduct portableProduct(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t aLow = a & 0xFFFF'FFFF;
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFF'FFFF;
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    // The middle column: at most three 32-bit values, which do not overflow 64 bits.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFF'FFFF) + (highLow & 0xFFFF'FFFF);
    return {aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFF'FFFF)};
}

// floor(p / 2^shift), 0 <= shift < 128, when it is below 2^64; false when it is not.
constexpr bool shiftedRight(WideProduct p, int shift, std::uint64_t& result) {
    if (shift >= 64) {
        result = p.high >> (shift - 64);
        return true;
    }
    if (shift == 0) {
        result = p.low;
        return p.high == 0;
    }
    result = (p.low >> shift) | (p.high << (64 - shift));
    return (p.high >> shift) == 0;
}

// floor(a * b / 2^shift), 0 <= shift < 128, when it is below 2^64; false when it is not.
constexpr bool shiftedProduct(std::uint64_t a, std::uint64_t b, int shift, std::uint64_t& result) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Unsigned128 = unsigned __int128;
    const Unsigned128 shifted = (Unsigned128{a} * b) >> shift;
    result = static_cast<std::uint64_t>(shifted);
    return (shifted >> 64) == 0;
#else
    return shiftedRight(portableProduct(a, b), shift, result);
#endif
}

// The largest power of ten the value is scaled by: 5^27 still fits in 63 bits.
inline constexpr int maxDecimalScale = 27;

namespace detail {

constexpr std::array<std::uint64_t, maxDecimalScale + 1> powersOfFive =
    powersOf<maxDecimalScale + 1>(5);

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
    const DoubleParts v = doubleParts(magnitude);
    if (digits < 1 || digits > 15 || !v.normal()) {
        return false;
    }
    // 10^(p-1) <= 2^(q+52) <= v < 2^(q+53), so v has p digits before the point or p + 1, and
    // floor(v 10^k) at least `digits` digits.
    p = decimalExponentOf(v.exponent + DoubleParts::significandBits) + 1;
    const int k = digits - p;
    detail::Scaled scaled{};
    if (k < 0 || k > maxDecimalScale || !detail::scale(magnitude, k, scaled)) {
        return false;
    }
    // One digit too many: floor(v 10^(k-1) + 1/2) is floor((floor(v 10^k) + 5) / 10).
    if (scaled.floor >= powersOfTen[static_cast<std::size_t>(digits)]) {
        scaled.rounded = (scaled.floor + 5) / 10;
        ++p;
    }
    rounded = scaled.rounded;
    if (rounded == powersOfTen[static_cast<std::size_t>(digits)]) {
        rounded = powersOfTen[static_cast<std::size_t>(digits - 1)];
        ++p;
    }
    return true;
}

} // namespace pelvor::formatter
