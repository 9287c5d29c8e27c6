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
    ASSERT_TRUE(d.faithful);
    EXPECT_EQ(describe(d.format()), "6*I2.1 2( A1 A1 ) end>1");
}

// A decoding that could not be walked as its byte code is not faithful; the program's formats
// are checked for it when the program is compiled.
TEST(DecodedFormat, UnfaithfulDecodings) {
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

    const std::vector<std::pair<const char*, Bytes>> table{
        {"empty", {}},
        {"cut within a descriptor", {0x46}},
        {"no end", {0x46, 1}},
        {"bytes after the end", {0x46, 1, 0x1E, 3, 0, 0x46, 1}},
        {"reversion point within a descriptor", {0x46, 1, 0x1E, 2, 0}},
        {"reversion point before the format", {0x46, 1, 0x1E, 4, 0}},
        // (2(A1)) reverting to the A1 inside the group: that descriptor is not kept.
        {"reversion point inside a group made a repeat", {0x2E, 2, 0x46, 1, 0x1A, 0x1E, 4, 0}},
        {"groups nested deeper than a walk holds", seventeenDeep},
    };
    for (const auto& [what, bytes] : table) {
        EXPECT_FALSE(decodeFormat<64>(bytes).faithful) << what;
    }
    EXPECT_TRUE(decodeFormat<64>(sixteenDeep).faithful);
    // More descriptors than room for them.
    const Bytes three{0x46, 1, 0x46, 1, 0x1E, 5, 0};
    EXPECT_TRUE(decodeFormat<3>(three).faithful);
    EXPECT_FALSE(decodeFormat<2>(three).faithful);
}

} // namespace
} // namespace pelvor::formatter
