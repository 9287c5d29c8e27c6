/*
 * Runs raw format bytes and items through formatRecords and compares the records the sink
 * collects, for fields that overrun the capacity and for a format that breaks off.
 */
#include "formatter/format_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formatter/record.hpp"
#include "tests/formatter/records.hpp"

namespace pelvor::formatter {
namespace {

using testing::Records;
using testing::text;

std::vector<std::string> render(Format format, const std::vector<OutputItem>& items) {
    Records sink;
    formatRecords(format, items, sink);
    return sink.records;
}

TEST(FormatRecords, ARecordHoldsAtMostItsCapacity) {
    // (A2000) and (A600, A600): the characters past the capacity are dropped.
    const std::vector<std::uint8_t> wide{0x46, 0x7F, 0xD0, 0x07, 0, 0, 0x1E, 6, 0};
    const auto one = render(wide, {text("end")});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], std::string(Record::capacity, ' '));
    // After 0x7F the width takes four bytes, low byte first: 0x58, 0x02 is 0x0258 = 600.
    const std::vector<std::uint8_t> two{0x66, 2, 0x7F, 0x58, 0x02, 0, 0, 0x1E, 8, 0};
    const auto both = render(two, {text("x"), text("y")});
    ASSERT_EQ(both.size(), 1u);
    // The x is right-justified at column 600; the y would land at column 1200, past the capacity,
    // so only blanks of its field show.
    EXPECT_EQ(both[0], std::string(599, ' ') + "x" + std::string(Record::capacity - 600, ' '));
}

TEST(FormatRecords, AStatementThatStopsKeepsWhatItRendered) {
    // (A1, then an unknown code): the second item finds no descriptor.
    const std::vector<std::uint8_t> f{0x46, 1, 0x07, 0x46, 1, 0x1E, 5, 0};
    // Two items still wait, yet the A1 behind the unknown code serves neither.
    EXPECT_EQ(render(f, {text("a"), text("b"), text("c")}), std::vector<std::string>{"a"});
}

} // namespace
} // namespace pelvor::formatter
