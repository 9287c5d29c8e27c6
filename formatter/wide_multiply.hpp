#pragma once
// The full product of two 64-bit integers, shifted right: what scaling a double's significand by a
// power of five needs, on any target. Where the compiler has a 128-bit integer it does the work;
// elsewhere (32-bit targets) the product is put together from four 32-bit products.
//
//   shiftedProduct(1 << 40, 1 << 40, 70, r)  -> true, r = 2^10
//   shiftedProduct(1 << 40, 1 << 40, 10, r)  -> false: 2^70 does not fit in 64 bits

#include <cstdint>

namespace pelvor::formatter {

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

} // namespace pelvor::formatter
