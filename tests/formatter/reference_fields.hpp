#pragma once
// A deliberately plain rendering of F and E fields, sharing no code with the editors: the exact
// decimal expansion of the double by big-integer arithmetic in base 10^9, its first 16 digits,
// rounding half up by adding 5 one place after the last digit kept, and the layout built by
// placing the digits around the point. The formatter tests and the field editors' fuzz target both
// hold the editors to it.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelvor::formatter::reference {

// A non-negative integer in base 10^9, least significant limb first.
class BigDecimal {
public:
    explicit BigDecimal(std::uint64_t value) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value % base));
            value /= base;
        }
    }

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            const std::uint64_t x = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(x % base);
            carry = x / base;
        }
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    }

    void multiplyByPower(std::uint32_t factor, int exponent) {
        for (; exponent > 0; --exponent) {
            multiply(factor);
        }
    }

    std::string digits() const {
        std::string out = std::to_string(limbs_.back());
        for (auto it = limbs_.rbegin() + 1; it != limbs_.rend(); ++it) {
            char limb[10];
            std::snprintf(limb, sizeof limb, "%09u", *it);
            out += limb;
        }
        return out;
    }

private:
    static constexpr std::uint64_t base = 1000000000;
    std::vector<std::uint32_t> limbs_;
};

// |value| = 0.digits x 10^p exactly, digits without leading or trailing zeros ("0", p = 0 for 0).
struct Exact {
    std::string digits;
    int p = 0;
};

inline Exact exactExpansion(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e2 = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e2 = biased - 1075;
    }
    if (m == 0) {
        return {"0", 0};
    }
    BigDecimal n(m);
    Exact x;
    if (e2 >= 0) {
        // m * 2^e2, in steps of 2^29 and then single twos.
        n.multiplyByPower(1u << 29, e2 / 29);
        n.multiplyByPower(2, e2 % 29);
        x.digits = n.digits();
        x.p = static_cast<int>(x.digits.size());
    } else {
        // m * 2^e2 = m * 5^k / 10^k, in steps of 5^13 and then single fives.
        const int k = -e2;
        n.multiplyByPower(1220703125u, k / 13);
        n.multiplyByPower(5, k % 13);
        x.digits = n.digits();
        x.p = static_cast<int>(x.digits.size()) - k;
    }
    x.digits.erase(x.digits.find_last_not_of('0') + 1);
    return x;
}

inline std::string sixteen(const Exact& x) {
    std::string s = x.digits.substr(0, 16);
    s.erase(s.find_last_not_of('0') + 1);
    return s.empty() ? "0" : s;
}

// Half up to n digits: add 5 at digit n + 1 and cut after digit n (after digit n + 1 when the
// addition carried out of the first digit). Returns whether any non-zero digit is left.
inline bool roundHalfUp(std::string& s, int& p, long n) {
    if (static_cast<long>(s.size()) <= n) {
        return s.find_first_not_of('0') != std::string::npos;
    }
    std::string t = s;
    long k = n;
    int add = 5;
    while (add != 0 && k >= 0) {
        const int digit = t[static_cast<std::size_t>(k)] - '0' + add;
        t[static_cast<std::size_t>(k)] = static_cast<char>('0' + digit % 10);
        add = digit / 10;
        --k;
    }
    long keep = n;
    if (add != 0) {
        t.insert(t.begin(), '1');
        ++p;
        keep = n + 1;
    }
    s = t.substr(0, static_cast<std::size_t>(keep));
    s.erase(s.find_last_not_of('0') + 1);
    return !s.empty();
}

inline std::string justify(const std::string& text, long w) {
    w = std::max(w, 0L);
    if (static_cast<long>(text.size()) > w) {
        return std::string(static_cast<std::size_t>(w), '*');
    }
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

inline std::string referenceFixed(double value, const Exact& x, long w, long d) {
    std::string s = sixteen(x);
    int p = x.p;
    bool negative = std::signbit(value) && value != 0;
    const long n = p + d;
    if (n < 0) {
        s.clear();
        negative = false;
    } else if (!roundHalfUp(s, p, std::min(n, 16L))) {
        negative = false;
    }
    std::string whole;
    std::string rest;
    if (p > 0) {
        const std::string padded =
            s + std::string(std::max(0, p - static_cast<int>(s.size())), '0');
        whole = padded.substr(0, static_cast<std::size_t>(p));
        rest = padded.substr(static_cast<std::size_t>(p));
    } else {
        rest = std::string(static_cast<std::size_t>(-p), '0') + s;
    }
    const std::string fraction = (rest + std::string(static_cast<std::size_t>(d), '0'))
                                     .substr(0, static_cast<std::size_t>(d));
    if (whole.empty() && d == 0) {
        whole = "0";
    }
    return justify(std::string(negative ? "-" : "") + whole + "." + fraction, w);
}

inline std::string referenceExponent(double value, const Exact& x, long w, long d, long e) {
    std::string s = sixteen(x);
    int p = x.p;
    bool negative = std::signbit(value) && value != 0;
    if (!roundHalfUp(s, p, d)) {
        negative = false;
    }
    const std::string mantissa =
        (s + std::string(static_cast<std::size_t>(d), '0')).substr(0, static_cast<std::size_t>(d));
    const std::string magnitude = std::to_string(std::abs(p));
    const std::string sign = p < 0 ? "-" : "+";
    std::string exponent;
    if (static_cast<long>(magnitude.size()) <= e) {
        exponent = "E" + sign + std::string(static_cast<std::size_t>(e) - magnitude.size(), '0') +
                   magnitude;
    } else if (static_cast<long>(magnitude.size()) == e + 1) {
        exponent = sign + magnitude;
    } else {
        return std::string(static_cast<std::size_t>(std::max(w, 0L)), '*');
    }
    return justify(std::string(negative ? "-" : "") + "." + mantissa + exponent, w);
}

} // namespace pelvor::formatter::reference
