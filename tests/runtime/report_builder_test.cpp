// The builder of the error reports: whatever the room, a buffer holds the report's first bytes
// and nothing is stored past its end.

#include "runtime/report_builder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pelvor::runtime {
namespace {

// A report's pieces, a digit field among them, into buffers of every size from none to more than
// the report: each holds the report's first bytes, cut at the end of its room, mid-piece and
// mid-number included, and every byte past what it holds stays as it was.
TEST(ReportBuilder, AnyBufferHoldsTheReportsFirstBytesAndNothingPastItsEnd) {
    const std::string_view whole = "\r\nrun-time error M6103: MATH";
    std::array<char, 40> storage;
    for (std::size_t room = 0; room <= storage.size() - 4; ++room) {
        SCOPED_TRACE(room);
        storage.fill('#');
        ReportBuilder report{std::span(storage).first(room)};
        report.put("\r\nrun-time error M61");
        report.putDigits<2>(3);
        report.put(": MATH");
        report.put("");
        const std::string_view held = report.text();
        EXPECT_EQ(held.data(), storage.data());
        EXPECT_EQ(held, whole.substr(0, room));
        EXPECT_EQ(std::string_view(storage.data() + held.size(), storage.size() - held.size()),
                  std::string(storage.size() - held.size(), '#'));
    }
}

// A digit field is as wide as asked, whatever the value: the value's last digits, with leading
// zeros, and wider than any value has digits.
TEST(ReportBuilder, ADigitFieldHoldsTheLastDigitsOfTheValueWithLeadingZeros) {
    std::array<char, 16> storage;
    const auto built = [&storage](auto put) {
        ReportBuilder report(storage);
        put(report);
        return std::string(report.text());
    };
    EXPECT_EQ(built([](ReportBuilder& r) { r.putDigits<4>(6422); }), "6422");
    EXPECT_EQ(built([](ReportBuilder& r) { r.putDigits<2>(3); }), "03");
    EXPECT_EQ(built([](ReportBuilder& r) { r.putDigits<2>(0); }), "00");
    EXPECT_EQ(built([](ReportBuilder& r) { r.putDigits<2>(112); }), "12");
    EXPECT_EQ(built([](ReportBuilder& r) { r.putDigits<12>(4294967295U); }), "004294967295");
}

} // namespace
} // namespace pelvor::runtime
