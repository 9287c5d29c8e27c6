#pragma once
// A Format: a constant list of edit descriptors in a compact byte code.
//
// Each descriptor begins with a code byte: bits 0-4 the descriptor code, bit 5 set when a repeat
// count follows (it is then the first parameter byte), bits 6-7 the number of further parameters
// (w, then d, then e). Each parameter is one signed byte, except that 0x7F announces a 32-bit
// little-endian value in the next four bytes. Parameters not carried take the defaults: 1 for
// the second (the minimum digits of I) and 2 for the third (the exponent digits of E).
// The end descriptor 0x1E is followed by a 16-bit little-endian value v: the reversion point lies
// v bytes before the first byte of v.
//
// A format is decoded and checked when the program is compiled (constant_format.hpp): any bytes
// decode, and a format with a flaw does not compile.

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
} // namespace code

// A descriptor's count, width or digit parameter as a length: a negative one counts as 0.
constexpr std::int64_t atLeastZero(std::int32_t parameter) {
    return parameter < 0 ? 0 : parameter;
}

} // namespace pelvor::formatter
