#include "formatter/digit_string.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>

#include "formatter/double_parts.hpp"

namespace pelvor::formatter {

namespace {

// The exact expansion of a double has at most 767 significant digits: precision 766 in
// scientific form, which with the first digit, the point and "e-324" fits this buffer.
constexpr int maxExactPrecision = 766;
using ScientificText = std::array<char, 800>;

// The precision at which the scientific form of a finite, non-zero magnitude is exact. The value
// is m * 2^q, below 2^(q + bits of m), so its decimal exponent x is at most that power's; and it
// is N * 10^-k with N an integer (k > 0: N = m * 5^k once the trailing zero bits of m are taken
// into q), so it has at most x + k + 1 significant digits. At that precision the conversion
// rounds nothing: its digits are the exact expansion, zeros after its last digit.
int exactPrecision(double magnitude) {
    const DoubleParts parts = doubleParts(magnitude);
    const int k = std::max(-(parts.exponent + std::countr_zero(parts.significand)), 0);
    const int x = decimalExponentOf(parts.exponent + std::bit_width(parts.significand));
    return std::clamp(x + k, DigitString::maxDigits, maxExactPrecision);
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
    // "d.ddd...e+x": the first digit, the point, the other digits, the exponent x.
    ScientificText text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::scientific, exactPrecision(magnitude));
    const char* const e = std::find(text.data(), result.ptr, 'e');
    int x = 0;
    std::from_chars(e + 2, result.ptr, x);
    r.exponent = (e[1] == '-' ? -x : x) + 1;
    r.digits[0] = text[0];
    std::copy_n(text.data() + 2, DigitString::maxDigits - 1, r.digits.begin() + 1);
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
