#include "report/decoded_format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "report/program_formats.hpp"

namespace pelvor::report {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "4*F12.8", "2X", "6(", ")", "end>3": one decoded descriptor as a format would read, the repeat
// in front, the end with the index it reverts to.
std::string describe(DecodedFormat format) {
    std::string out;
    for (const Descriptor& d : format) {
        if (!out.empty()) {
            out += ' ';
        }
        const auto& p = d.parameters;
        auto number = [&out](std::int64_t n) { out += std::to_string(n); };
        if (d.repeat != 1 && d.code != code::groupOpen && d.code != code::X) {
            number(d.repeat);
            out += '*';
        }
        switch (d.code) {
        case code::A:
            out += 'A';
            number(p[0]);
            break;
        case code::I:
        case code::F:
            out += d.code == code::I ? 'I' : 'F';
            number(p[0]);
            out += '.';
            number(p[1]);
            break;
        case code::E:
            out += 'E';
            number(p[0]);
            out += '.';
            number(p[1]);
            out += 'E';
            number(p[2]);
            break;
        case code::X:
            number(d.repeat * p[0]);
            out += 'X';
            break;
        case code::groupOpen:
            number(d.repeat);
            out += '(';
            break;
        case code::groupClose:
            out += ')';
            break;
        case code::end:
            out += "end>";
            number(static_cast<std::int64_t>(d.reversionPoint));
            break;
        default:
            out += '?';
            number(d.code);
            break;
        }
    }
    return out;
}

// A group around one data descriptor is that descriptor repeated; the end's reversion point is
// the index of the descriptor it names.
TEST(DecodedFormat, ProgramFormats) {
    const std::vector<std::pair<const ConstantFormat*, const char*>> table{
        {&formats::headingScreen, "A3 6( 4X A5 4X ) end>1"},
        {&formats::headingFile, "A3 6( A9 4X ) end>1"},
        {&formats::startRow, "I3.1 2X 4*F12.8 end>2"},
        {&formats::iterationRow, "I3.1 2X 4*F12.8 2*E13.5E2 end>3"},
        {&formats::solutionLine, "A3 I1.1 A2 F11.8 end>0"},
        {&formats::errorLine, "A15 E12.6E2 end>0"},
    };
    for (const auto& [format, decoded] : table) {
        EXPECT_EQ(describe(format->decoded), decoded);
    }
}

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

TEST(DecodedFormat, CountingDescriptors) {
    EXPECT_EQ(descriptorCount(formats::iterationRow.bytes), 9u);
    EXPECT_EQ(descriptorCount(Bytes{}), 0u);
    EXPECT_EQ(descriptorCount(Bytes{0x46, 1, 0x46}), 1u);
}

} // namespace
} // namespace pelvor::report
