#pragma once
// The floating-point fault codes, 0x81 to 0x8C: the traps are reported with them (M6101 to M6112)
// and the exit status is the code itself.

namespace pelvor::platform::faultCode {

inline constexpr int invalid = 0x81;
inline constexpr int denormal = 0x82;
inline constexpr int divide = 0x83;
inline constexpr int overflow = 0x84;
inline constexpr int underflow = 0x85;
inline constexpr int inexact = 0x86;
inline constexpr int stackOverflow = 0x8A;
inline constexpr int stackUnderflow = 0x8B;
inline constexpr int explicitlyGenerated = 0x8C;

} // namespace pelvor::platform::faultCode
