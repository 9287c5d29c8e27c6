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

// Decoded when the program is compiled; a byte code that the decoding could not follow exactly
// does not compile.
template <const auto& bytes>
constexpr DecodedDescriptors<descriptorCount(bytes)>
    decoded = decodeFormat<descriptorCount(bytes)>(bytes);

static_assert(decoded<headingScreenBytes>.faithful);
static_assert(decoded<headingFileBytes>.faithful);
static_assert(decoded<startRowBytes>.faithful);
static_assert(decoded<iterationRowBytes>.faithful);
static_assert(decoded<solutionLineBytes>.faithful);
static_assert(decoded<errorLineBytes>.faithful);

} // namespace

constinit const ConstantFormat headingScreen{headingScreenBytes,
                                             decoded<headingScreenBytes>.format()};
constinit const ConstantFormat headingFile{headingFileBytes, decoded<headingFileBytes>.format()};
constinit const ConstantFormat startRow{startRowBytes, decoded<startRowBytes>.format()};
constinit const ConstantFormat iterationRow{iterationRowBytes, decoded<iterationRowBytes>.format()};
constinit const ConstantFormat solutionLine{solutionLineBytes, decoded<solutionLineBytes>.format()};
constinit const ConstantFormat errorLine{errorLineBytes, decoded<errorLineBytes>.format()};

} // namespace pelvor::report::formats
