#include "report/program_formats.hpp"

#include <array>
#include <cstdint>

namespace pelvor::report::formats {

namespace {

// Each ends with the end descriptor 0x1E and the distance back to its reversion point: the last
// group at the outermost level, or the first byte when there is no group.
constexpr std::array<std::uint8_t, 14> headingScreenBytes{0x46, 0x03, 0x2E, 0x06, 0x5D, 0x04, 0x46,
                                                          0x05, 0x5D, 0x04, 0x1A, 0x1E, 0x0A, 0x00};
constexpr std::array<std::uint8_t, 12> headingFileBytes{0x46, 0x03, 0x2E, 0x06, 0x46, 0x09,
                                                        0x5D, 0x04, 0x1A, 0x1E, 0x08, 0x00};
constexpr std::array<std::uint8_t, 13> startRowBytes{0x48, 0x03, 0x5D, 0x02, 0x2E, 0x04, 0x8B,
                                                     0x0C, 0x08, 0x1A, 0x1E, 0x07, 0x00};
constexpr std::array<std::uint8_t, 19> iterationRowBytes{0x48, 0x03, 0x5D, 0x02, 0x2E, 0x04, 0x8B,
                                                         0x0C, 0x08, 0x1A, 0x2E, 0x02, 0x8A, 0x0D,
                                                         0x05, 0x1A, 0x1E, 0x07, 0x00};
constexpr std::array<std::uint8_t, 12> solutionLineBytes{0x46, 0x03, 0x48, 0x01, 0x46, 0x02,
                                                         0x8B, 0x0B, 0x08, 0x1E, 0x0A, 0x00};
constexpr std::array<std::uint8_t, 8> errorLineBytes{0x46, 0x0F, 0x8A, 0x0C,
                                                     0x06, 0x1E, 0x06, 0x00};

} // namespace

// Decoded and checked when the program is compiled (constant_format.hpp).
constinit const ConstantFormat headingScreen = constantFormat<headingScreenBytes>();
constinit const ConstantFormat headingFile = constantFormat<headingFileBytes>();
constinit const ConstantFormat startRow = constantFormat<startRowBytes>();
constinit const ConstantFormat iterationRow = constantFormat<iterationRowBytes>();
constinit const ConstantFormat solutionLine = constantFormat<solutionLineBytes>();
constinit const ConstantFormat errorLine = constantFormat<errorLineBytes>();

} // namespace pelvor::report::formats
