#pragma once
// The six formats of the program's line layouts, byte for byte, each checked when the program is
// compiled, as is the walk of each statement that uses one (write_line.cpp). Defined in the
// header, so that whatever walks them (the line layouts, their tests, the benchmark) needs nothing
// linked beyond the formatter.

#include <array>
#include <cstdint>

#include "formatter/constant_format.hpp"

namespace pelvor::program::formats {

namespace bytes {

// Each ends with the end descriptor 0x1E and the distance back to its reversion point: the last
// group at the outermost level, or the first byte when there is no group.
inline constexpr std::array<std::uint8_t, 14> headingScreen{
    0x46, 0x03, 0x2E, 0x06, 0x5D, 0x04, 0x46, 0x05, 0x5D, 0x04, 0x1A, 0x1E, 0x0A, 0x00};
inline constexpr std::array<std::uint8_t, 12> headingFile{0x46, 0x03, 0x2E, 0x06, 0x46, 0x09,
                                                          0x5D, 0x04, 0x1A, 0x1E, 0x08, 0x00};
inline constexpr std::array<std::uint8_t, 13> startRow{0x48, 0x03, 0x5D, 0x02, 0x2E, 0x04, 0x8B,
                                                       0x0C, 0x08, 0x1A, 0x1E, 0x07, 0x00};
inline constexpr std::array<std::uint8_t, 19> iterationRow{0x48, 0x03, 0x5D, 0x02, 0x2E, 0x04, 0x8B,
                                                           0x0C, 0x08, 0x1A, 0x2E, 0x02, 0x8A, 0x0D,
                                                           0x05, 0x1A, 0x1E, 0x07, 0x00};
inline constexpr std::array<std::uint8_t, 12> solutionLine{0x46, 0x03, 0x48, 0x01, 0x46, 0x02,
                                                           0x8B, 0x0B, 0x08, 0x1E, 0x0A, 0x00};
inline constexpr std::array<std::uint8_t, 8> errorLine{0x46, 0x0F, 0x8A, 0x0C,
                                                       0x06, 0x1E, 0x06, 0x00};

} // namespace bytes

using formatter::constantFormat;
using formatter::Format;

// (A3, 6(4X, A5, 4X))
inline constexpr Format headingScreen = constantFormat<bytes::headingScreen>();
// (A3, 6(A9, 4X))
inline constexpr Format headingFile = constantFormat<bytes::headingFile>();
// (I3, 2X, 4(F12.8))
inline constexpr Format startRow = constantFormat<bytes::startRow>();
// (I3, 2X, 4(F12.8), 2(E13.5))
inline constexpr Format iterationRow = constantFormat<bytes::iterationRow>();
// (A3, I1, A2, F11.8)
inline constexpr Format solutionLine = constantFormat<bytes::solutionLine>();
// (A15, E12.6)
inline constexpr Format errorLine = constantFormat<bytes::errorLine>();

} // namespace pelvor::program::formats
