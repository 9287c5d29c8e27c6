#include "report/real_digits.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>

namespace pelvor::report {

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
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    int binaryExponent = -1074;
    if (biased != 0) {
        significand |= std::uint64_t{1} << 52;
        binaryExponent = biased - 1075;
    }
    binaryExponent += std::countr_zero(significand);
    const int k = std::max(-binaryExponent, 0);
    return std::clamp(x + k, RealDigits::maxDigits, maxExactPrecision);
}

} // namespace

RealDigits realDigits(double value) {
    RealDigits r;
    if (value == 0.0) {
        r.digits[0] = '0';
        r.count = 1;
        return r;
    }
    r.negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // Seventeen correctly rounded digits. Unless the 17th is 0, no rounding carried into the
    // first 16, so they are the exact expansion cut after 16 digits. A 0 may stand for a carry
    // out of ...9999, so then the expansion is made exactly.
    ScientificText text;
    Scientific s = scientific(magnitude, RealDigits::maxDigits, text);
    if (s.first[RealDigits::maxDigits + 1] == '0') {
        s = scientific(magnitude, exactPrecision(magnitude, s.exponent), text);
    }

    r.digits[0] = s.first[0];
    std::copy_n(s.first + 2, RealDigits::maxDigits - 1, r.digits.begin() + 1);
    r.count = RealDigits::maxDigits;
    while (r.digits[static_cast<std::size_t>(r.count - 1)] == '0') {
        --r.count;
    }
    r.exponent = s.exponent + 1;
    return r;
}

bool roundDigits(RealDigits& value, std::int64_t n) {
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

} // namespace pelvor::report
