#include "runtime/math_error.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/console.hpp"
#include "platform/fault_codes.hpp"
#include "platform/fpu.hpp"
#include "runtime/end_program.hpp"
#include "runtime/report_builder.hpp"

namespace pelvor::runtime {

namespace {

namespace faultCode = platform::faultCode;

// Indexed by code - faultCode::invalid.
constexpr std::array<std::string_view, 12> reasonTexts{
    "invalid",   "denormal",       "divide by 0",     "overflow",
    "underflow", "inexact",        "unemulated",      "square root",
    "",          "stack overflow", "stack underflow", "explicitly generated",
};
static_assert(reasonTexts.size() == faultCode::explicitlyGenerated - faultCode::invalid + 1);

constexpr std::string_view head = "\r\nrun-time error M61";
constexpr std::string_view frame = ": MATH\r\n- floating-point error: ";

// Room for the longest report: the head, the two digits, the frame, the longest reason, CR LF.
constexpr std::size_t longestReport =
    head.size() + 2 + frame.size() +
    std::ranges::max(reasonTexts, {}, &std::string_view::size).size() + 2;

bool trapsLive = false;

} // namespace

void reportMathError(int code) {
    // Runs inside the trap handler: the builder's stores into a stack buffer, and one write.
    std::array<char, longestReport> bytes;
    ReportBuilder report(bytes);
    report.put(head);
    report.putDigits<2>((static_cast<unsigned>(code) - 0x80) & 0x7F);
    report.put(frame);
    if (code >= faultCode::invalid && code <= faultCode::explicitlyGenerated) {
        report.put(reasonTexts[static_cast<std::size_t>(code - faultCode::invalid)]);
    }
    report.put("\r\n");
    platform::writeStandardError(report.text());
    endProgram(code);
}

void armFloatingPoint() {
    trapsLive = platform::enableFloatingPointTraps(reportMathError);
}

void checkMathFlags() {
    if (trapsLive) {
        return;
    }
    if (const int code = platform::raisedFloatingPointFault(); code != 0) {
        reportMathError(code);
    }
}

} // namespace pelvor::runtime
