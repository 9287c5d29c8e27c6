#include "formatter/constant_format.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelvor::formatter {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The longest record of a statement of n items.
std::uint64_t longestOf(const Bytes& bytes, std::size_t n) {
    std::vector<WalkStep> walk(n);
    walkSteps(bytes, walk);
    return longestRecord(walk);
}

// What the check refuses, and the sound format next to it. A constant format the check refuses
// does not compile (format_checks.cmake builds one of each to see that).
TEST(ConstantFormat, Check) {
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
        FormatCheck check;
    };
    const std::vector<Case> table{
        {"sixteen nested groups", sixteenDeep, FormatCheck::sound},
        {"seventeen", seventeenDeep, FormatCheck::malformed},
        {"cut within a descriptor", {0x46}, FormatCheck::malformed},
        {"no end", {0x46, 1}, FormatCheck::malformed},
        {"a code that is no descriptor", {0x46, 1, 0x07, 0x1E, 4, 0}, FormatCheck::malformed},
        {"an end before the last descriptor",
         {0x46, 1, 0x1E, 3, 0, 0x46, 1, 0x1E, 3, 0},
         FormatCheck::malformed},
        {") with no group open", {0x1A, 0x46, 1, 0x1E, 4, 0}, FormatCheck::malformed},
        {"a group open at the end", {0x2E, 2, 0x46, 1, 0x1E, 5, 0}, FormatCheck::malformed},
        {"a reversion point before the format", {0x46, 1, 0x1E, 4, 0}, FormatCheck::malformed},
        {"a reversion point within a descriptor", {0x46, 1, 0x1E, 2, 0}, FormatCheck::malformed},
        // (A1, 2(A1, A2)) reverting to the A2 within the group: its ) closes no group open there.
        {"a reversion point within a group",
         {0x46, 1, 0x2E, 2, 0x46, 1, 0x46, 2, 0x1A, 0x1E, 4, 0},
         FormatCheck::malformed},
        {"(A1, 2(A1, A2)) reverting to its group",
         {0x46, 1, 0x2E, 2, 0x46, 1, 0x46, 2, 0x1A, 0x1E, 8, 0},
         FormatCheck::sound},
        // (A1, 2(1X)) reverting to the group: a second item would find no descriptor.
        {"no data descriptor after the reversion point",
         {0x46, 1, 0x2E, 2, 0x5D, 1, 0x1A, 0x1E, 6, 0},
         FormatCheck::loopsWithoutData},
        {"reverting to the end itself", {0x46, 1, 0x1E, 1, 0}, FormatCheck::loopsWithoutData},
        {"no data descriptor at all", {0x5D, 2, 0x1E, 3, 0}, FormatCheck::loopsWithoutData},
    };
    for (const Case& c : table) {
        EXPECT_EQ(checkFormat(c.bytes), c.check) << c.what;
    }
}

// The longest record of a statement, counted on its walk, which a constant format's statement
// must keep within the record's capacity (1024 characters).
TEST(ConstantFormat, LongestRecordOfAStatement) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t items;
        std::uint64_t longest;
    };
    const std::vector<Case> table{
        {"a field as wide as a record", {0x46, 0x7F, 0x00, 0x04, 0, 0, 0x1E, 7, 0}, 3, 1024},
        {"a field wider", {0x46, 0x7F, 0x01, 0x04, 0, 0, 0x1E, 7, 0}, 1, 1025},
        {"blanks owed after the last field never reach the record",
         {0x46, 0x7F, 0x00, 0x04, 0, 0, 0x5D, 9, 0x1E, 9, 0},
         2,
         1024},
        {"blanks before a field do", {0x5D, 1, 0x46, 0x7F, 0x00, 0x04, 0, 0, 0x1E, 9, 0}, 1, 1025},
        {"a field of no width places no owed blank",
         {0x5D, 4, 0x46, 0, 0x5D, 2, 0x46, 3, 0x1E, 9, 0},
         2,
         9},
        // 3(4(A32), 256X), A1: the blanks of each pass go in before the next field.
        {"passes of groups",
         {0x2E, 3, 0x2E, 4, 0x46, 32, 0x1A, 0x5D, 0x7F, 0, 1, 0, 0, 0x1A, 0x46, 1, 0x1E, 17, 0},
         13,
         3 * 128 + 3 * 256 + 1},
        {"the same without the A1",
         {0x2E, 3, 0x2E, 4, 0x46, 32, 0x1A, 0x5D, 0x7F, 0, 1, 0, 0, 0x1A, 0x1E, 15, 0},
         13,
         3 * 128 + 2 * 256},
        {"the widest field", {0x46, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0x1E, 7, 0}, 1, 2147483647},
        {"a record of each reversion", {0x48, 3, 0x5D, 2, 0x66, 2, 12, 0x1E, 6, 0}, 9, 29},
    };
    for (const Case& c : table) {
        EXPECT_EQ(checkFormat(c.bytes), FormatCheck::sound) << c.what;
        EXPECT_EQ(longestOf(c.bytes, c.items), c.longest) << c.what;
    }
}

} // namespace
} // namespace pelvor::formatter
