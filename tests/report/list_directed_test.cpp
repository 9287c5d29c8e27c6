#include "report/list_directed.hpp"
#include "tests/report/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelvor::report {
namespace {

using testing::Records;
using testing::text;

std::vector<std::string> render(const std::vector<OutputItem>& items) {
    Records sink;
    listDirectedRecords(items, sink);
    return sink.records;
}

using Lines = std::vector<std::string>;

TEST(ListDirected, AnEmptyStatementGivesOneBlank) {
    EXPECT_EQ(render({}), Lines{" "});
}

TEST(ListDirected, ProgramTexts) {
    EXPECT_EQ(render({text("Solucion del sistema")}), Lines{" Solucion del sistema"});
    // The report file's title holds the byte 0xE9 itself; it passes unchanged.
    const std::string title = "Tabla de valores para el m\xE9todo de Newton modificado";
    ASSERT_EQ(title.size(), 52u);
    const Lines records = render({text(title)});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], " " + title);
    EXPECT_EQ(records[0].size(), 53u);
    EXPECT_EQ(static_cast<unsigned char>(records[0][27]), 0xE9);
}

TEST(ListDirected, TextsJoinWithoutSeparator) {
    EXPECT_EQ(render({text("x("), text("1"), text(")=")}), Lines{" x(1)="});
    EXPECT_EQ(render({text(""), text("a")}), Lines{" a"});
    EXPECT_EQ(render({text("")}), Lines{" "});
    EXPECT_EQ(render({text(std::string_view("a\0b", 3))}), Lines{std::string(" a\0b", 4)});
}

// A record has room for 79 characters after its blank. A text that does not fit in less than
// the room left fills it, and its remaining characters go on in new records.
TEST(ListDirected, LongTextsAreSplitOverRecords) {
    const std::string a78(78, 'a');
    const std::string b79(79, 'b');
    const std::string c200 = std::string(79, 'c') + std::string(79, 'd') + std::string(42, 'e');
    struct Case {
        const char* what;
        std::vector<OutputItem> items;
        Lines records;
    };
    const std::vector<Case> cases{
        {"78 characters fit", {text(a78)}, {" " + a78}},
        {"79 do not: the full record is completed, an empty one follows",
         {text(b79)},
         {" " + b79, " "}},
        {"200 characters",
         {text(c200)},
         {" " + std::string(79, 'c'), " " + std::string(79, 'd'), " " + std::string(42, 'e')}},
        {"a second text continues where the first left off",
         {text(a78), text("xyz")},
         {" " + a78 + "x", " yz"}},
        {"a text that exactly fills the room left", {text(a78), text("x")}, {" " + a78 + "x", " "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(c.items), c.records) << c.what;
    }
}

// Not used by the program: integers as their digits, reals in E form with 16 digits, both
// treated as texts.
TEST(ListDirected, IntegersAndRealsAsTexts) {
    EXPECT_EQ(render({OutputItem::ofInteger(42)}), Lines{" 42"});
    EXPECT_EQ(render({OutputItem::ofInteger(-2147483647 - 1)}), Lines{" -2147483648"});
    EXPECT_EQ(render({OutputItem::ofReal(-1.5)}), Lines{" -.1500000000000000E+01"});
    EXPECT_EQ(render({OutputItem::ofReal(1e-101)}), Lines{" .1000000000000000-100"});
    EXPECT_EQ(render({text("x="), OutputItem::ofInteger(7), text(" y="), OutputItem::ofReal(0.3)}),
              Lines{" x=7 y=.2999999999999999E+00"});
}

} // namespace
} // namespace pelvor::report
