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

#include <array>
#include <cstdint>

namespace pelvor::report {

// The largest power of ten the value is scaled by: 5^27 still fits in 63 bits.
inline constexpr int maxDecimalScale = 27;

inline constexpr std::array<std::uint64_t, 20> powersOfTen = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) {
        p[k] = p[k - 1] * 10;
    }
    return p;
}();

// round(|v| * 10^places) for a finite magnitude, 0 <= places <= maxDecimalScale, when
// |v| * 10^places < 10^15: then the last place is at most the 16th significant digit.
// 1.5 to 8 places -> 150000000; 1e-12 to 8 places -> 0.
bool roundToPlaces(double magnitude, int places, std::uint64_t& rounded);

// |v| = 0.d1 d2 ... x 10^p with d1 not zero, rounded half up to `digits` significant digits:
// 10^(digits-1) <= rounded < 10^digits, a carry out of the first digit raising p. For a normal,
// non-zero magnitude, 1 <= digits <= 15 and 0 <= digits - p <= maxDecimalScale.
bool roundToDigits(double magnitude, int digits, std::uint64_t& rounded, int& p);

} // namespace pelvor::report
