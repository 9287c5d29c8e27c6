// One constant format and the walk of a statement of it, chosen when compiled by the definition
// FORMAT_CASE_<name>. The format checks (format_checks.cmake) build every case: the sound one
// must compile, each other must fail with the message that says what is wrong.

#include <array>
#include <cstddef>
#include <cstdint>

#include "formatter/constant_format.hpp"

namespace {

#if defined(FORMAT_CASE_well_formed)
// (I3, 2X, 4(F12.8)), the start row's format, with two rows' items.
constexpr std::array<std::uint8_t, 13> bytes{0x48, 0x03, 0x5D, 0x02, 0x2E, 0x04, 0x8B,
                                             0x0C, 0x08, 0x1A, 0x1E, 0x07, 0x00};
constexpr std::size_t items = 10;
#elif defined(FORMAT_CASE_nested_too_deep)
// (1(1(...1(A1, A1)...))), seventeen groups deep.
constexpr std::size_t depth = 17;
constexpr auto bytes = [] {
    std::array<std::uint8_t, 3 * depth + 4 + 3> b{};
    std::size_t k = 0;
    for (std::size_t level = 0; level < depth; ++level) {
        b[k++] = 0x2E;
        b[k++] = 1;
    }
    for (const std::uint8_t c : {0x46, 1, 0x46, 1}) {
        b[k++] = c;
    }
    for (std::size_t level = 0; level < depth; ++level) {
        b[k++] = 0x1A;
    }
    b[k++] = 0x1E;
    b[k] = static_cast<std::uint8_t>(k);
    return b;
}();
#elif defined(FORMAT_CASE_undecodable)
// (A1) without its end.
constexpr std::array<std::uint8_t, 2> bytes{0x46, 0x01};
#elif defined(FORMAT_CASE_unknown_descriptor)
// (A1, then the code 0x07, which is no descriptor).
constexpr std::array<std::uint8_t, 6> bytes{0x46, 0x01, 0x07, 0x1E, 0x04, 0x00};
#elif defined(FORMAT_CASE_unbalanced_groups)
// (I3, 4(F12.8) with the group's ) left out.
constexpr std::array<std::uint8_t, 10> bytes{0x48, 0x03, 0x2E, 0x04, 0x8B,
                                             0x0C, 0x08, 0x1E, 0x08, 0x00};
#elif defined(FORMAT_CASE_reversion_without_data)
// (A1, 2(1X)), reverting to its group: a second item would find no data descriptor.
constexpr std::array<std::uint8_t, 10> bytes{0x46, 0x01, 0x2E, 0x02, 0x5D,
                                             0x01, 0x1A, 0x1E, 0x06, 0x00};
#elif defined(FORMAT_CASE_record_too_long)
// (13E80.5) with its 13 items: a record of 1040 characters.
constexpr std::array<std::uint8_t, 7> bytes{0xAA, 0x0D, 0x50, 0x05, 0x1E, 0x05, 0x00};
constexpr std::size_t items = 13;
#else
#error "no FORMAT_CASE_<name> defined"
#endif

#if !defined(FORMAT_CASE_well_formed) && !defined(FORMAT_CASE_record_too_long)
constexpr std::size_t items = 1;
#endif

constexpr pelvor::formatter::Format format = pelvor::formatter::constantFormat<bytes>();

} // namespace

[[maybe_unused]] constinit const auto& walk = pelvor::formatter::constantWalk<format, items>;
