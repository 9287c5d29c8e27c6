#include "report/real_digits.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string_view>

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

// The digits of a value of moderate size come faster from integer arithmetic: for a normal
// double m * 2^q (m < 2^53) with decimal exponent x, the 16 digits are the integer
// floor(m * 2^q * 10^(15-x)), exactly, as long as that product stays within 128 bits: for
// x >= -17 it is m * 5^j shifted by q + j (j = 15 - x <= 32, 5^32 < 2^75), for larger values
// m * 2^q (q <= 74) divided by 10^-j. Everything else, subnormals included, takes the way
// through the scientific form.
__extension__ using Unsigned128 = unsigned __int128; // a GCC extension, also in mingw-w64

constexpr std::size_t maxFivePower = 32;
constexpr int maxBinaryShift = 74;

constexpr std::array<Unsigned128, maxFivePower + 1> powersOfFive = [] {
    std::array<Unsigned128, maxFivePower + 1> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k) {
        p[k] = p[k - 1] * 5;
    }
    return p;
}();

constexpr std::uint64_t tenTo8 = 100'000'000;
constexpr std::uint64_t tenTo15 = 1'000'000'000'000'000;
constexpr std::uint64_t tenTo16 = 10 * tenTo15;

// floor(m * 2^q * 10^(15-x)); false when it is 10^17 or more or would leave 128 bits.
bool scaledDigits(std::uint64_t m, int q, int x, std::uint64_t& digits) {
    const int j = 15 - x;
    Unsigned128 d = 0;
    if (j >= 0) {
        if (j > static_cast<int>(maxFivePower)) {
            return false;
        }
        const Unsigned128 product = Unsigned128{m} * powersOfFive[static_cast<std::size_t>(j)];
        const int shift = q + j;
        if (shift >= 0) {
            if (shift > 63 || (product >> (127 - shift)) != 0) {
                return false;
            }
            d = product << shift;
        } else {
            d = shift <= -128 ? 0 : product >> -shift;
        }
    } else {
        if (q > maxBinaryShift) {
            return false;
        }
        Unsigned128 power = 1;
        for (int k = 0; k < -j; ++k) {
            power *= 10;
        }
        d = (Unsigned128{m} << q) / power;
    }
    if (d >= Unsigned128{tenTo16} * 10) {
        return false;
    }
    digits = static_cast<std::uint64_t>(d);
    return true;
}

constexpr std::string_view digitPairs = "00010203040506070809101112131415161718192021222324"
                                        "25262728293031323334353637383940414243444546474849"
                                        "50515253545556575859606162636465666768697071727374"
                                        "75767778798081828384858687888990919293949596979899";

// Eight digits of value < 10^8 into out[0..7], two at a time.
void eightDigits(std::uint32_t value, char* out) {
    for (int k = 6; k >= 0; k -= 2) {
        const std::size_t pair = 2 * (value % 100);
        value /= 100;
        out[k] = digitPairs[pair];
        out[k + 1] = digitPairs[pair + 1];
    }
}

bool integerDigits(double magnitude, RealDigits& r) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> 52);
    if (biased == 0) {
        return false;
    }
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int q = biased - 1075;
    // 2^(q+52) <= magnitude < 2^(q+53): the estimate of x is off by one at most.
    int x = ((q + 52) * 78913) >> 18;
    std::uint64_t digits = 0;
    for (int attempt = 0;; ++attempt) {
        if (attempt == 3 || !scaledDigits(m, q, x, digits)) {
            return false;
        }
        if (digits < tenTo15) {
            --x;
        } else if (digits >= tenTo16) {
            ++x;
        } else {
            break;
        }
    }
    eightDigits(static_cast<std::uint32_t>(digits / tenTo8), r.digits.data());
    eightDigits(static_cast<std::uint32_t>(digits % tenTo8), r.digits.data() + 8);
    r.count = RealDigits::maxDigits;
    while (r.digits[static_cast<std::size_t>(r.count - 1)] == '0') {
        --r.count;
    }
    r.exponent = x + 1;
    return true;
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
    if (integerDigits(magnitude, r)) {
        return r;
    }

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
