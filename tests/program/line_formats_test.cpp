// The program's six formats, as the formatter checks, walks and renders them: the records of the
// table, byte for byte, from the formats the line layouts use.

#include "program/line_formats.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formatter/constant_format.hpp"
#include "formatter/format_records.hpp"
#include "formatter/record.hpp"
#include "tests/formatter/records.hpp"
#include "tests/formatter/walk_log.hpp"

namespace pelvor::program {
namespace {

using namespace formatter;
using testing::Bytes;
using testing::bytesOf;
using testing::expectWalks;
using testing::integer;
using testing::real;
using testing::Records;
using testing::text;
using testing::walk;
using testing::walkByRules;
using testing::walkWith;

// A statement of a format the check finds sound, which must give what the rules read from its
// bytes give.
std::vector<std::string> render(Format format, const std::vector<OutputItem>& items) {
    EXPECT_EQ(checkFormat(format), FormatCheck::sound);
    std::vector<std::string> records = testing::recordsOf(format, items);
    EXPECT_EQ(records, testing::FormatRules(format).records(items));
    return records;
}

const std::vector<OutputItem> headings{text("k"),  text("x1"),    text("x2"),   text("x3"),
                                       text("x4"), text("Err X"), text("Err F")};

struct Row {
    const char* what;
    Format format;
    std::vector<OutputItem> items;
    const char* record;
    std::size_t length;
};

// The longest record of each of the program's statements, counted on the walk it follows, is the
// record it gives (the rows below): the count is exact, trailing blanks left out.
TEST(ConstantFormat, ProgramStatementsAreSoundAndTheirRecordsTheirLength) {
    for (const Format format : {formats::headingScreen, formats::headingFile, formats::startRow,
                                formats::iterationRow, formats::solutionLine, formats::errorLine}) {
        EXPECT_EQ(checkFormat(format), FormatCheck::sound);
    }
    EXPECT_EQ(longestRecord(constantWalk<formats::headingScreen, 7>), 77u);
    EXPECT_EQ(longestRecord(constantWalk<formats::headingFile, 7>), 77u);
    EXPECT_EQ(longestRecord(constantWalk<formats::startRow, 5>), 53u);
    EXPECT_EQ(longestRecord(constantWalk<formats::iterationRow, 7>), 79u);
    EXPECT_EQ(longestRecord(constantWalk<formats::solutionLine, 4>), 17u);
    EXPECT_EQ(longestRecord(constantWalk<formats::errorLine, 2>), 27u);
}

TEST(FormatWalker, ProgramFormats) {
    expectWalks({
        {"heading-screen", bytesOf(formats::headingScreen), 7,
         "A3 4X A5 8X A5 8X A5 8X A5 8X A5 8X A5"},
        {"heading-file", bytesOf(formats::headingFile), 7, "A3 A9 4X A9 4X A9 4X A9 4X A9 4X A9"},
        {"start-row", bytesOf(formats::startRow), 5, "I3.1 2X F12.8 F12.8 F12.8 F12.8"},
        {"iteration-row", bytesOf(formats::iterationRow), 7,
         "I3.1 2X F12.8 F12.8 F12.8 F12.8 E13.5E2 E13.5E2"},
        {"solution-line", bytesOf(formats::solutionLine), 4, "A3 I1.1 A2 F11.8"},
        {"error-line", bytesOf(formats::errorLine), 2, "A15 E12.6E2"},
    });
}

// The program's formats as the walker reads them: the walk the rules read from their bytes give,
// for any number of items, reversion included.
TEST(FormatWalker, ProgramFormatsWalkAsTheRulesSay) {
    for (const Format f : {formats::headingScreen, formats::headingFile, formats::startRow,
                           formats::iterationRow, formats::solutionLine, formats::errorLine}) {
        for (int items = 0; items <= 20; ++items) {
            EXPECT_EQ(walkWith(f, items), walkByRules(f, items))
                << walk(bytesOf(f), 7) << ", " << items << " items";
        }
    }
}

// The walks the program's statements follow are made when the program is compiled: they are the
// walker's steps for the statement's items, and the statements give the records of a walk made
// at run time.
template <const Format& format, std::size_t n>
void expectCompiledWalk(const std::array<OutputItem, n>& items) {
    std::vector<WalkStep> walk(n);
    walkSteps(format, walk);
    for (std::size_t k = 0; k < n; ++k) {
        const WalkStep& compiled = constantWalk<format, n>[k];
        EXPECT_EQ(compiled.edit.code, walk[k].edit.code) << k;
        EXPECT_EQ(compiled.edit.w, walk[k].edit.w) << k;
        EXPECT_EQ(compiled.edit.d, walk[k].edit.d) << k;
        EXPECT_EQ(compiled.edit.e, walk[k].edit.e) << k;
        EXPECT_EQ(compiled.blanks, walk[k].blanks) << k;
        EXPECT_EQ(compiled.newRecord, walk[k].newRecord) << k;
    }
    Records sink;
    formatRecords<format>(items, sink);
    EXPECT_EQ(sink.records, testing::recordsOf(format, items));
}

TEST(ProgramFormats, StatementsFollowTheWalkMadeWhenCompiled) {
    const std::array heading{text("k"),  text("x1"),    text("x2"),   text("x3"),
                             text("x4"), text("Err X"), text("Err F")};
    expectCompiledWalk<formats::headingScreen>(heading);
    expectCompiledWalk<formats::headingFile>(heading);
    expectCompiledWalk<formats::startRow>(
        std::array{integer(0), real(1.5), real(1.25), real(1.0), real(0.75)});
    expectCompiledWalk<formats::iterationRow>(
        std::array{integer(18), real(0.97891067), real(-0.78881590), real(0.66076729),
                   real(0.56891300), real(7.0540509e-9), real(1.6724597e-9)});
    expectCompiledWalk<formats::solutionLine>(
        std::array{text("x("), integer(3), text(")="), real(0.66076729)});
    expectCompiledWalk<formats::errorLine>(std::array{text("Error de X ="), real(7.0540509e-9)});
}

TEST(ProgramFormats, BothHeadingsGiveTheSameRecordEndingInErrF) {
    const std::string heading =
        "  k       x1           x2           x3           x4        Err X        Err F";
    ASSERT_EQ(heading.size(), 77u);
    EXPECT_EQ(render(formats::headingScreen, headings), std::vector{heading});
    EXPECT_EQ(render(formats::headingFile, headings), std::vector{heading});
}

TEST(ProgramFormats, Rows) {
    const std::vector<Row> rows{
        {"start row",
         formats::startRow,
         {integer(0), real(1.5), real(1.25), real(1.0), real(0.75)},
         "  0    1.50000000  1.25000000  1.00000000   .75000000",
         53},
        {"iteration 1",
         formats::iterationRow,
         {integer(1), real(1.0797103512), real(0.880265207), real(0.7266300149), real(0.601942634),
          real(0.389263), real(0.0450413)},
         "  1    1.07971035   .88026521   .72663001   .60194263   .38926E+00   .45041E-01",
         79},
        {"iteration 18",
         formats::iterationRow,
         {integer(18), real(0.978910674), real(0.7888159), real(0.660767291), real(0.568913),
          real(7.0540509e-9), real(1.67246e-9)},
         " 18     .97891067   .78881590   .66076729   .56891300   .70541E-08   .16725E-08",
         79},
        {"an overflowing value keeps the row's length",
         formats::iterationRow,
         {integer(50), real(-1234.5), real(0.0), real(-0.5), real(-0.000000001), real(1e-101),
          real(-2.5e200)},
         " 50  ************   .00000000  -.50000000   .00000000   .10000-100  -.25000+201",
         79},
        {"solution line",
         formats::solutionLine,
         {text("x("), integer(1), text(")="), real(0.978910674)},
         " x(1)=  .97891067",
         17},
        {"step error",
         formats::errorLine,
         {text("Error de X ="), real(7.0540509e-9)},
         "   Error de X = .705405E-08",
         27},
        {"residual error",
         formats::errorLine,
         {text("Error de F ="), real(1.67246e-9)},
         "   Error de F = .167246E-08",
         27},
    };
    for (const Row& row : rows) {
        const auto records = render(row.format, row.items);
        EXPECT_EQ(records, std::vector<std::string>{row.record}) << row.what;
        EXPECT_EQ(records.front().size(), row.length) << row.what;
    }
}

// Each end descriptor counts back to the code byte of the last group at the outermost level,
// or to the first byte when the format has no group.
TEST(ProgramFormats, EndsPointAtTheirReversionPoints) {
    const std::vector<std::pair<const char*, Format>> all{
        {"heading-screen", formats::headingScreen}, {"heading-file", formats::headingFile},
        {"start-row", formats::startRow},           {"iteration-row", formats::iterationRow},
        {"solution-line", formats::solutionLine},   {"error-line", formats::errorLine},
    };
    for (const auto& [name, f] : all) {
        ASSERT_GE(f.size(), 3u) << name;
        ASSERT_EQ(f[f.size() - 3], code::end) << name;
        const std::size_t back = f[f.size() - 2] | (std::size_t{f[f.size() - 1]} << 8);
        std::size_t lastOuterGroup = 0;
        int depth = 0;
        for (std::size_t k = 0; k + 3 < f.size();) {
            const std::uint8_t c = f[k];
            if ((c & 0x1F) == code::groupOpen) {
                if (depth == 0) {
                    lastOuterGroup = k;
                }
                ++depth;
            } else if ((c & 0x1F) == code::groupClose) {
                --depth;
            }
            k += 1 + ((c & 0x20) != 0 ? 1 : 0) + (c >> 6);
        }
        EXPECT_EQ(depth, 0) << name;
        EXPECT_EQ(f.size() - 2 - back, lastOuterGroup) << name;
    }
}

TEST(FormatWalker, GroupsAndReversion) {
    expectWalks({
        {"nested groups",
         {0x48, 1, 0x2E, 2, 0x48, 1, 0x2E, 2, 0x46, 1, 0x1A, 0x1A, 0x1E, 11, 0},
         7,
         "I1.1 I1.1 A1 A1 I1.1 A1 A1"},
        {"a group of no passes runs once",
         {0x2E, 0, 0x46, 1, 0x1A, 0x48, 1, 0x1E, 8, 0},
         2,
         "A1 I1.1"},
        // (I1, 2(A1), 3(F3.1)): reversion to the last outermost group, which starts afresh.
        {"reversion to the last outermost group",
         {0x48, 1, 0x2E, 2, 0x46, 1, 0x1A, 0x2E, 3, 0x8B, 3, 1, 0x1A, 0x1E, 7, 0},
         11,
         "I1.1 A1 A1 F3.1 F3.1 F3.1 / F3.1 F3.1 F3.1 / F3.1 F3.1"},
        {"start-row reverts to its group", bytesOf(formats::startRow), 10,
         "I3.1 2X F12.8 F12.8 F12.8 F12.8 / F12.8 F12.8 F12.8 F12.8 / F12.8"},
        {"without a group, to the first byte; owed blanks dropped",
         {0x48, 1, 0x5D, 2, 0x1E, 5, 0},
         3,
         "I1.1 / I1.1 / I1.1"},
        {"blanks owed at the end are dropped at reversion",
         {0x46, 1, 0x5D, 3, 0x46, 1, 0x5D, 2, 0x1E, 9, 0},
         3,
         "A1 3X A1 / A1"},
        {"finishing inside a repeat", {0x66, 3, 1, 0x5D, 2, 0x1E, 6, 0}, 2, "A1 A1"},
    });
}

TEST(FormatRecords, TrailingXAddsNothing) {
    // (A3, 6(4X, A5, 4X)) with a single item: the first group's blanks are owed, never placed.
    EXPECT_EQ(render(formats::headingScreen, {text("k")}), std::vector<std::string>{"  k"});
    // (2X, A1, 5X) with no item: the blanks before the waiting A1 are dropped too.
    const Bytes f{0x5D, 2, 0x46, 1, 0x5D, 5, 0x1E, 7, 0};
    EXPECT_EQ(render(f, {}), std::vector<std::string>{""});
    EXPECT_EQ(render(f, {text("a")}), std::vector<std::string>{"  a"});
}

TEST(FormatRecords, FewerItemsThanDescriptorsEndTheRecordEarly) {
    EXPECT_EQ(render(formats::iterationRow, {integer(3), real(1.5)}),
              std::vector<std::string>{"  3    1.50000000"});
    EXPECT_EQ(render(formats::iterationRow, {}), std::vector<std::string>{""});
}

// The program's statements never revert, but a statement with more items than its format has
// data descriptors completes the record, starts a new one at the reversion point and runs the
// group there with its full pass count again.
TEST(FormatRecords, ReversionStartsNewRecordsAtTheLastOuterGroup) {
    // (I2, 2(1X, A2), 2X): the end goes back to the group; the blanks owed by 2X are dropped.
    const Bytes f{0x48, 2, 0x2E, 2, 0x5D, 1, 0x46, 2, 0x1A, 0x5D, 2, 0x1E, 10, 0};
    EXPECT_EQ(render(f, {integer(7), text("ab"), text("cd"), text("ef"), text("gh"), text("ij")}),
              (std::vector<std::string>{" 7 ab cd", " ef gh", " ij"}));
    // start-row with the values of two rows after its counter.
    EXPECT_EQ(render(formats::startRow,
                     {integer(0), real(1), real(2), real(3), real(4), real(5), real(6)}),
              (std::vector<std::string>{"  0    1.00000000  2.00000000  3.00000000  4.00000000",
                                        "  5.00000000  6.00000000"}));
}

} // namespace
} // namespace pelvor::program
