#pragma once
// The decimal digit string from which the F and E editors lay out a real.
//
// A finite double is written as 0.d1 d2 d3 ... x 10^p with d1 not zero, and the string keeps the
// first 16 significant digits of the value's exact decimal expansion (cut, not rounded at the
// 17th digit), trailing zeros dropped:
//   0.75          -> "75",               p = 0
//   0.3           -> "2999999999999999", p = 0   (0.299999999999999988897...)
//   1234.5        -> "12345",            p = 4
// Zero, of either sign, is the single digit 0 with p = 0 and no sign. The digits are the exact
// source, made by integer arithmetic on the double's binary value, for any finite value; the fast
// source (scaled_integer.hpp) serves every value the program prints.

#include <array>
#include <cstdint>

namespace pelvor::formatter {

struct DigitString {
    static constexpr int maxDigits = 16;

    std::array<char, maxDigits> digits{}; // '0' to '9'; only the first `count` are meaningful
    int count = 0;                        // positions past count read as zeros
    int exponent = 0;                     // p
    bool negative = false;
};

// The digit string of a finite value. Allocates nothing.
DigitString digitString(double value);

// Rounds half up to n digits on the digit string itself, not on the binary value: 0.125 to two
// digits gives "13". A string of at most n digits is left as it is. A carry out of the first digit
// leaves the string "1", raises the exponent by one and returns true; so does n = 0 with a first
// digit of 5 or more. When a cut leaves no digit, the value loses its minus sign.
bool roundDigits(DigitString& value, std::int64_t n);

} // namespace pelvor::formatter
