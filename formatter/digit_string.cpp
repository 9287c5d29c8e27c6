#include "formatter/digit_string.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "formatter/double_parts.hpp"
#include "formatter/integer_digits.hpp"
#include "formatter/scaled_integer.hpp"

namespace pelvor::formatter {

namespace {

// The exact expansion of a double has at most 767 significant digits: precision 766 in
// scientific form, which with the first digit, the point and "e-324" fits this buffer.
constexpr int maxExactPrecision = 766;
using ScientificText = std::array<char, 800>;

struct Scientific {
    const char* first; // "d.ddd...e+x": first digit, point, precision digits, exponent
    int exponent;      // x
};

Scientific scientific(double magnitude, int precision, ScientificText& text) {
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::scientific, precision);
    const char* e = std::find(text.data(), result.ptr, 'e');
    int exponent = 0;
    std::from_chars(e + 2, result.ptr, exponent);
    return {text.data(), e[1] == '-' ? -exponent : exponent};
}

// The precision at which the scientific form of a finite, non-zero magnitude is exact. The value
// is N * 10^-k with N an integer not divisible by 10 (k > 0: N = m * 5^k for an odd binary
// significand m), so its digit count is x + k + 1 with x its decimal exponent; an x taken from a
// rounded conversion is at most one too high, which only asks for one digit more.
int exactPrecision(double magnitude, int x) {
    const DoubleParts parts = doubleParts(magnitude);
    const int k = std::max(-(parts.exponent + std::countr_zero(parts.significand)), 0);
    return std::clamp(x + k, DigitString::maxDigits, maxExactPrecision);
}

// The 16 digits and the exponent of a value of moderate size, from one integer
// (scaled_integer.hpp); false for any other value.
bool integerDigits(double magnitude, DigitString& r) {
    std::uint64_t cut = 0;
    if (!cutToSixteenDigits(magnitude, cut, r.exponent)) {
        return false;
    }
    const std::uint64_t tenTo8 = powersOfTen[8];
    char* const end = r.digits.data() + DigitString::maxDigits;
    digitsBackwards(static_cast<std::uint32_t>(cut / tenTo8), 8,
                    digitsBackwards(static_cast<std::uint32_t>(cut % tenTo8), 8, end));
    return true;
}

// The 16 digits and the exponent of any finite, non-zero magnitude, by the standard conversion.
// Seventeen correctly rounded digits: unless the 17th is 0, no rounding carried into the first
// 16, so they are the exact expansion cut after 16 digits. A 0 may stand for a carry out of
// ...9999, so then the expansion is made exactly.
void convertedDigits(double magnitude, DigitString& r) {
    ScientificText text;
    Scientific s = scientific(magnitude, DigitString::maxDigits, text);
    if (s.first[DigitString::maxDigits + 1] == '0') {
        s = scientific(magnitude, exactPrecision(magnitude, s.exponent), text);
    }
    r.digits[0] = s.first[0];
    std::copy_n(s.first + 2, DigitString::maxDigits - 1, r.digits.begin() + 1);
    r.exponent = s.exponent + 1;
}

} // namespace

DigitString digitString(double value) {
    DigitString r;
    if (value == 0.0) {
        r.digits[0] = '0';
        r.count = 1;
        return r;
    }
    r.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    if (!integerDigits(magnitude, r)) {
        convertedDigits(magnitude, r);
    }
    r.count = DigitString::maxDigits;
    while (r.digits[static_cast<std::size_t>(r.count - 1)] == '0') {
        --r.count;
    }
    return r;
}

bool roundDigits(DigitString& value, std::int64_t n) {
    if (value.count <= n) {
        return false;
    }
    const auto cut = static_cast<int>(std::max<std::int64_t>(n, 0));
    if (value.digits[static_cast<std::size_t>(cut)] >= '5') {
        int k = cut - 1;
        while (k >= 0 && value.digits[static_cast<std::size_t>(k)] == '9') {
            --k;
        }
        if (k < 0) {
            value.digits[0] = '1';
            value.count = 1;
            ++value.exponent;
            return true;
        }
        ++value.digits[static_cast<std::size_t>(k)];
        value.count = k + 1;
        return false;
    }
    value.count = cut;
    while (value.count > 0 && value.digits[static_cast<std::size_t>(value.count - 1)] == '0') {
        --value.count;
    }
    if (value.count == 0) {
        value.negative = false;
    }
    return false;
}

} // namespace pelvor::formatter
