#include "formatter/list_directed.hpp"
#include "tests/formatter/records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace pelvor::formatter {
namespace {

using testing::Records;

std::vector<std::string> render(const std::vector<std::string_view>& texts) {
    Records sink;
    listDirectedRecords(texts, sink);
    return sink.records;
}

using Lines = std::vector<std::string>;

TEST(ListDirected, AnEmptyStatementGivesOneBlank) {
    EXPECT_EQ(render({}), Lines{" "});
}

TEST(ListDirected, ProgramTexts) {
    EXPECT_EQ(render({"Solucion del sistema"}), Lines{" Solucion del sistema"});
    // The report file's title holds the byte 0xE9 itself; it passes unchanged.
    const std::string title = "Tabla de valores para el m\xE9todo de Newton modificado";
    ASSERT_EQ(title.size(), 52u);
    const Lines records = render({title});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], " " + title);
    EXPECT_EQ(records[0].size(), 53u);
    EXPECT_EQ(static_cast<unsigned char>(records[0][27]), 0xE9);
}

TEST(ListDirected, TextsJoinWithoutSeparator) {
    EXPECT_EQ(render({"x(", "1", ")="}), Lines{" x(1)="});
    EXPECT_EQ(render({"", "a"}), Lines{" a"});
    EXPECT_EQ(render({""}), Lines{" "});
    EXPECT_EQ(render({std::string_view("a\0b", 3)}), Lines{std::string(" a\0b", 4)});
}

// A record has room for 79 characters after its blank. A text that does not fit in less than
// the room left fills it, and its remaining characters go on in new records.
TEST(ListDirected, LongTextsAreSplitOverRecords) {
    const std::string a78(78, 'a');
    const std::string b79(79, 'b');
    const std::string c200 = std::string(79, 'c') + std::string(79, 'd') + std::string(42, 'e');
    struct Case {
        const char* what;
        std::vector<std::string_view> texts;
        Lines records;
    };
    const std::vector<Case> cases{
        {"78 characters fit", {a78}, {" " + a78}},
        {"79 do not: the full record is completed, an empty one follows", {b79}, {" " + b79, " "}},
        {"200 characters",
         {c200},
         {" " + std::string(79, 'c'), " " + std::string(79, 'd'), " " + std::string(42, 'e')}},
        {"a second text continues where the first left off",
         {a78, "xyz"},
         {" " + a78 + "x", " yz"}},
        {"a text that exactly fills the room left", {a78, "x"}, {" " + a78 + "x", " "}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(c.texts), c.records) << c.what;
    }
}

} // namespace
} // namespace pelvor::formatter
