#include "formatter/constant_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pelvor::formatter {
namespace {

using Bytes = std::vector<std::uint8_t>;

FormatFlaw flawOf(const Bytes& bytes) {
    return formatFlaw(decodeFormat<64>(bytes));
}

// Each flaw, and the well-formed format next to it. A constant format with any flaw does not
// compile (format_checks.cmake builds one of each to see that).
TEST(ConstantFormat, Flaws) {
    Bytes sixteenDeep;
    for (int k = 0; k < 16; ++k) {
        sixteenDeep.insert(sixteenDeep.end(), {0x2E, 1});
    }
    sixteenDeep.insert(sixteenDeep.end(), {0x46, 1, 0x46, 1});
    sixteenDeep.insert(sixteenDeep.end(), 16, 0x1A);
    sixteenDeep.insert(sixteenDeep.end(),
                       {0x1E, static_cast<std::uint8_t>(sixteenDeep.size() + 1), 0});
    Bytes seventeenDeep{0x2E, 1};
    seventeenDeep.insert(seventeenDeep.end(), sixteenDeep.begin(), sixteenDeep.end() - 3);
    seventeenDeep.insert(seventeenDeep.end(),
                         {0x1A, 0x1E, static_cast<std::uint8_t>(seventeenDeep.size() + 2), 0});

    struct Case {
        const char* what;
        Bytes bytes;
        FormatFlaw flaw;
    };
    const std::vector<Case> table{
        {"sixteen nested groups", sixteenDeep, FormatFlaw::none},
        {"seventeen", seventeenDeep, FormatFlaw::nestedTooDeep},
        {"cut within a descriptor", {0x46}, FormatFlaw::undecodable},
        {"no end", {0x46, 1}, FormatFlaw::undecodable},
        {"a code that is no descriptor",
         {0x46, 1, 0x07, 0x1E, 4, 0},
         FormatFlaw::unknownDescriptor},
        {"an end before the last descriptor",
         {0x46, 1, 0x1E, 3, 0, 0x46, 1, 0x1E, 3, 0},
         FormatFlaw::unknownDescriptor},
        {") with no group open", {0x1A, 0x46, 1, 0x1E, 4, 0}, FormatFlaw::unbalancedGroups},
        {"a group open at the end", {0x2E, 2, 0x46, 1, 0x1E, 5, 0}, FormatFlaw::unbalancedGroups},
        // (A1, 2(A1, A2)) reverting to the A2 within the group: its ) closes no group open there.
        {"a reversion point within a group",
         {0x46, 1, 0x2E, 2, 0x46, 1, 0x46, 2, 0x1A, 0x1E, 4, 0},
         FormatFlaw::unbalancedGroups},
        {"(A1, 2(A1, A2)) reverting to its group",
         {0x46, 1, 0x2E, 2, 0x46, 1, 0x46, 2, 0x1A, 0x1E, 8, 0},
         FormatFlaw::none},
        // (A1, 2(1X)) reverting to the group: a second item would find no descriptor.
        {"no data descriptor after the reversion point",
         {0x46, 1, 0x2E, 2, 0x5D, 1, 0x1A, 0x1E, 6, 0},
         FormatFlaw::reversionWithoutData},
        {"no data descriptor at all", {0x5D, 2, 0x1E, 3, 0}, FormatFlaw::reversionWithoutData},
        {"a field as wide as a record",
         {0x46, 0x7F, 0x00, 0x04, 0, 0, 0x1E, 7, 0},
         FormatFlaw::none},
        {"a field wider", {0x46, 0x7F, 0x01, 0x04, 0, 0, 0x1E, 7, 0}, FormatFlaw::recordTooLong},
        {"blanks owed after the last field never reach the record",
         {0x46, 0x7F, 0x00, 0x04, 0, 0, 0x5D, 9, 0x1E, 9, 0},
         FormatFlaw::none},
        {"blanks before a field do",
         {0x5D, 1, 0x46, 0x7F, 0x00, 0x04, 0, 0, 0x1E, 9, 0},
         FormatFlaw::recordTooLong},
        // 3(4(A32), 256X), A1: passes multiply, and the blanks of the last pass count before the
        // A1.
        {"passes of groups multiply",
         {0x2E, 3, 0x2E, 4, 0x46, 32, 0x1A, 0x5D, 0x7F, 0, 1, 0, 0, 0x1A, 0x46, 1, 0x1E, 17, 0},
         FormatFlaw::recordTooLong},
        {"the same without the A1",
         {0x2E, 3, 0x2E, 4, 0x46, 32, 0x1A, 0x5D, 0x7F, 0, 1, 0, 0, 0x1A, 0x1E, 15, 0},
         FormatFlaw::none},
        {"the widest repeats saturate the count",
         {0x2E, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x66, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F,
          0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x46, 1,    0x1A, 0x1E, 21,   0},
         FormatFlaw::recordTooLong},
    };
    for (const Case& c : table) {
        EXPECT_EQ(flawOf(c.bytes), c.flaw) << c.what;
    }
}

} // namespace
} // namespace pelvor::formatter
