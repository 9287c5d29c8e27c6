#pragma once
// A Format: a constant list of edit descriptors in a compact byte code, read as it is walked
// (format_walker.hpp) and checked when the program is compiled (constant_format.hpp).
//
// Each descriptor begins with a code byte: bits 0-4 the descriptor code, bit 5 set when a repeat
// count follows (it is then the first parameter byte), bits 6-7 the number of further parameters
// (w, then d, then e). Each parameter is one signed byte, except that 0x7F announces a 32-bit
// little-endian value in the next four bytes. Parameters not carried are 0 for the first (a
// width, the count of X), 1 for the second (the minimum digits of I) and 2 for the third (the
// exponent digits of E); a repeat count below 1 counts as 1. The end 0x1E is followed by a 16-bit
// little-endian value v: the reversion point lies v bytes before the first byte of v.
//   0x2E 0x04 0x8B 0x0C 0x08 0x1A    4(F12.8)
//   0x1E 0x07 0x00                   the end, reverting to the byte 7 bytes before the 0x07

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pelvor::formatter {

using Format = std::span<const std::uint8_t>;

namespace code {
inline constexpr std::uint8_t A = 0x06;
inline constexpr std::uint8_t I = 0x08;
inline constexpr std::uint8_t E = 0x0A;
inline constexpr std::uint8_t F = 0x0B;
inline constexpr std::uint8_t groupOpen = 0x0E;
inline constexpr std::uint8_t groupClose = 0x1A;
inline constexpr std::uint8_t X = 0x1D;
inline constexpr std::uint8_t end = 0x1E;

constexpr bool isData(std::uint8_t c) {
    return c == A || c == I || c == F || c == E;
}
} // namespace code

// A descriptor's count, width or digit parameter as a length: a negative one counts as 0.
constexpr std::int64_t atLeastZero(std::int32_t parameter) {
    return parameter < 0 ? 0 : parameter;
}

// One descriptor as its bytes give it; the code is any value bits 0-4 hold, known or not.
struct Descriptor {
    std::uint8_t code = 0;
    std::int32_t repeat = 1;
    std::array<std::int32_t, 3> parameters{0, 1, 2};
    std::size_t reversionPoint = 0; // the end's
};

// Reads the descriptor that begins at `position` and moves past it. False when the bytes end
// within it or an end's reversion point would lie before the format.
constexpr bool readDescriptor(Format format, std::size_t& position, Descriptor& d) {
    // The next n bytes as a little-endian value.
    auto bytes = [&](std::size_t n, std::uint32_t& value) {
        if (format.size() - position < n) {
            return false;
        }
        value = 0;
        for (std::size_t k = 0; k < n; ++k) {
            value |= std::uint32_t{format[position++]} << (8 * k);
        }
        return true;
    };
    auto parameter = [&](std::int32_t& p) {
        std::uint32_t b = 0;
        std::uint32_t value = 0;
        if (!bytes(1, b) || (b == 0x7F && !bytes(4, value))) {
            return false;
        }
        p = b == 0x7F ? static_cast<std::int32_t>(value) : static_cast<std::int8_t>(b);
        return true;
    };
    std::uint32_t first = 0;
    if (!bytes(1, first)) {
        return false;
    }
    d = Descriptor{static_cast<std::uint8_t>(first & 0x1F)};
    if ((first & 0x20) != 0 && !parameter(d.repeat)) {
        return false;
    }
    d.repeat = d.repeat < 1 ? 1 : d.repeat;
    for (std::size_t k = 0; k < (first >> 6); ++k) {
        if (!parameter(d.parameters[k])) {
            return false;
        }
    }
    if (d.code != code::end) {
        return true;
    }
    std::uint32_t back = 0;
    if (!bytes(2, back) || back > position - 2) {
        return false;
    }
    d.reversionPoint = position - 2 - back;
    return true;
}

} // namespace pelvor::formatter
