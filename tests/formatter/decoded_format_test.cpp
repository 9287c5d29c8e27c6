#include "formatter/decoded_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/formatter/describe_format.hpp"

namespace pelvor::formatter {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::describe;

TEST(DecodedFormat, RepeatsMultiply) {
    // (3(2I2), 2(A1, A1)): 3 * 2 I2 in one descriptor; a group of two descriptors stays.
    const Bytes bytes{0x2E, 3, 0x68, 2, 2, 0x1A, 0x2E, 2, 0x46, 1, 0x46, 1, 0x1A, 0x1E, 8, 0};
    const auto d = decodeFormat<16>(bytes);
    EXPECT_EQ(d.firstFlaw(), FormatFlaw::none);
    EXPECT_EQ(describe(d.format()), "6*I2.1 2( A1 A1 ) end>1");
}

// What is malformed in a byte code is in its decoding: a stop where a walk could not go on, and
// the flaw that a constant format is refused for. A stretch from a reversion point that does not
// read as the rest of the first is decoded as a stretch of its own.
TEST(DecodedFormat, MalformedByteCodesDecodeIntoStops) {
    Bytes seventeenDeep;
    for (int k = 0; k < 17; ++k) {
        seventeenDeep.insert(seventeenDeep.end(), {0x2E, 1, 0x46, 1});
    }
    seventeenDeep.insert(seventeenDeep.end(), 17, 0x1A);
    seventeenDeep.insert(seventeenDeep.end(), {0x1E, 0, 0});
    seventeenDeep[seventeenDeep.size() - 2] = static_cast<std::uint8_t>(seventeenDeep.size() - 2);
    Bytes sixteenDeep(seventeenDeep.begin() + 4, seventeenDeep.end());
    sixteenDeep.erase(sixteenDeep.end() - 4);
    sixteenDeep[sixteenDeep.size() - 2] = static_cast<std::uint8_t>(sixteenDeep.size() - 2);
    std::string sixteenOpen;
    for (int k = 0; k < 16; ++k) {
        sixteenOpen += "1( A1 ";
    }

    struct Case {
        const char* what;
        Bytes bytes;
        std::string decoded;
        FormatFlaw flaw;
    };
    const std::vector<Case> table{
        {"empty", {}, "stop", FormatFlaw::undecodable},
        {"cut within a descriptor", {0x46}, "stop", FormatFlaw::undecodable},
        {"no end", {0x46, 1}, "A1 stop", FormatFlaw::undecodable},
        {"bytes after the end",
         {0x46, 1, 0x1E, 3, 0, 0x46, 1},
         "A1 end>0",
         FormatFlaw::unknownDescriptor},
        {"an unknown code", {0x46, 1, 0x07, 0x46, 1}, "A1 stop", FormatFlaw::unknownDescriptor},
        // The reversion point is A1's width, 0x01, which reads as a code that is no descriptor.
        {"reversion point within a descriptor",
         {0x46, 1, 0x1E, 2, 0},
         "A1 end>2 stop",
         FormatFlaw::undecodable},
        {"reversion point before the format",
         {0x46, 1, 0x1E, 4, 0},
         "A1 stop",
         FormatFlaw::undecodable},
        // (2(A1)) reverting to the A1 inside the group: from there its ) closes no group.
        {"reversion point inside a group made a repeat",
         {0x2E, 2, 0x46, 1, 0x1A, 0x1E, 4, 0},
         "2*A1 end>2 A1 stop",
         FormatFlaw::undecodable},
        // (A1, 2(A1, A2)) reverting to the A2 within the group.
        {"reversion point within a group",
         {0x46, 1, 0x2E, 2, 0x46, 1, 0x46, 2, 0x1A, 0x1E, 4, 0},
         "A1 2( A1 A2 ) end>6 A2 stop",
         FormatFlaw::unbalancedGroups},
        {") without a group", {0x1A, 0x46, 1, 0x1E, 3, 0}, "stop", FormatFlaw::unbalancedGroups},
        {"a group open at the end",
         {0x2E, 2, 0x46, 1, 0x1E, 5, 0},
         "2( A1 end>0",
         FormatFlaw::unbalancedGroups},
        {"reversion point to no data descriptor",
         {0x46, 1, 0x2E, 2, 0x5D, 1, 0x1A, 0x1E, 6, 0},
         "A1 2( 1X ) end>5 2( 1X ) stop",
         FormatFlaw::reversionWithoutData},
        {"groups nested deeper than a walk holds", seventeenDeep, sixteenOpen + "stop",
         FormatFlaw::nestedTooDeep},
    };
    for (const Case& c : table) {
        const auto decoded = decodeFormat<64>(c.bytes);
        EXPECT_EQ(describe(decoded.format()), c.decoded) << c.what;
        EXPECT_EQ(decoded.firstFlaw(), c.flaw) << c.what;
    }
    EXPECT_EQ(decodeFormat<64>(sixteenDeep).firstFlaw(), FormatFlaw::none);
    // More descriptors than room for them: the last place is kept for a stop.
    const Bytes three{0x46, 1, 0x46, 1, 0x1E, 5, 0};
    EXPECT_EQ(describe(decodeFormat<4>(three).format()), "A1 A1 end>0");
    EXPECT_EQ(decodeFormat<4>(three).firstFlaw(), FormatFlaw::none);
    EXPECT_EQ(describe(decodeFormat<3>(three).format()), "A1 A1 stop");
    EXPECT_EQ(decodeFormat<3>(three).firstFlaw(), FormatFlaw::undecodable);
    EXPECT_FALSE(decodeFormat<4>(three).full);
    EXPECT_TRUE(decodeFormat<3>(three).full);
    // A stretch of its own from a reversion point, with no room left to copy it out.
    const Bytes withinGroup{0x46, 1, 0x2E, 2, 0x46, 1, 0x46, 2, 0x1A, 0x1E, 4, 0};
    EXPECT_EQ(describe(decodeFormat<8>(withinGroup).format()), "A1 2( A1 A2 ) end>6 A2 stop");
    EXPECT_EQ(describe(decodeFormat<7>(withinGroup).format()), "A1 2( A1 A2 ) end>6 stop");
    EXPECT_EQ(decodeFormat<7>(withinGroup).firstFlaw(), FormatFlaw::undecodable);
    EXPECT_FALSE(decodeFormat<8>(withinGroup).full);
    EXPECT_TRUE(decodeFormat<7>(withinGroup).full);
}

} // namespace
} // namespace pelvor::formatter
