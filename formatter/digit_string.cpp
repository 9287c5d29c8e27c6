#include "formatter/digit_string.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "formatter/double_parts.hpp"
#include "formatter/integer_digits.hpp"

namespace pelvor::formatter {

namespace {

// A non-negative integer of 32-bit words, the lowest first, with room for the largest integer a
// double's exact value is made of: m * 5^1074 for the least subnormal's place, below 2^2548.
class WideInteger {
public:
    explicit WideInteger(std::uint64_t value)
        : words_{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)},
          size_(value >> 32 != 0 ? 2 : 1) {}

    bool zero() const { return size_ == 1 && words_[0] == 0; }

    // Multiplies by base^power, in factors of up to `most` powers, each below 2^32.
    void multiply(std::uint32_t base, int power, int most) {
        for (; power > 0; power -= most) {
            std::uint32_t factor = 1;
            for (int k = 0; k < std::min(power, most); ++k) {
                factor *= base;
            }
            std::uint64_t carry = 0;
            for (std::size_t k = 0; k < size_; ++k) {
                carry += std::uint64_t{words_[k]} * factor;
                words_[k] = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            if (carry != 0) {
                words_[size_++] = static_cast<std::uint32_t>(carry);
            }
        }
    }

    std::uint32_t divide(std::uint32_t divisor) {
        std::uint64_t rest = 0;
        for (std::size_t k = size_; k-- > 0;) {
            rest = rest << 32 | words_[k];
            words_[k] = static_cast<std::uint32_t>(rest / divisor);
            rest %= divisor;
        }
        size_ -= size_ > 1 && words_[size_ - 1] == 0 ? 1 : 0;
        return static_cast<std::uint32_t>(rest);
    }

private:
    std::array<std::uint32_t, 80> words_;
    std::size_t size_;
};

} // namespace

// The value m * 2^q is an integer N times 10^-k: N = m * 2^q and k = 0 for q >= 0, N = m * 5^-q
// and k = -q below. N's decimal digits come nine at a time, the lowest first, as remainders of a
// division by 10^9; its first 16 are the string, and p is N's digit count less k.
DigitString digitString(double value) {
    DigitString r;
    if (value == 0.0) {
        r.digits[0] = '0';
        r.count = 1;
        return r;
    }
    r.negative = std::signbit(value);
    const DoubleParts v = doubleParts(std::fabs(value));
    const int zeros = std::countr_zero(v.significand);
    const int q = v.exponent + zeros;
    WideInteger n(v.significand >> zeros);
    n.multiply(2, q, 31);
    n.multiply(5, -q, 13);
    std::array<char, std::size_t{9} * 86> text; // N below 10^(9 * 86), its digits ending at the end
    char* first = text.data() + text.size();
    while (!n.zero()) {
        first = digitsBackwards(n.divide(1'000'000'000), 9, first);
    }
    first = std::find_if(first, text.data() + text.size(), [](char c) { return c != '0'; });
    const auto count = static_cast<int>(text.data() + text.size() - first);
    r.exponent = count - std::max(-q, 0);
    r.count = std::min(count, DigitString::maxDigits);
    std::copy_n(first, r.count, r.digits.begin());
    while (r.digits[static_cast<std::size_t>(r.count - 1)] == '0') {
        --r.count;
    }
    return r;
}

bool roundDigits(DigitString& value, std::int64_t n) {
    if (value.count <= n) {
        return false;
    }
    value.count = static_cast<int>(std::max<std::int64_t>(n, 0));
    // Rounding up turns the 9s before the cut to zeros; either way, zeros at the end go.
    const char dropped = value.digits[static_cast<std::size_t>(value.count)] >= '5' ? '9' : '0';
    while (value.count > 0 && value.digits[static_cast<std::size_t>(value.count - 1)] == dropped) {
        --value.count;
    }
    if (dropped == '9' && value.count == 0) {
        value.digits[0] = '1';
        value.count = 1;
        ++value.exponent;
        return true;
    }
    if (dropped == '9') {
        ++value.digits[static_cast<std::size_t>(value.count - 1)];
    }
    value.negative = value.negative && value.count > 0;
    return false;
}

} // namespace pelvor::formatter
