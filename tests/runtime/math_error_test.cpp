// Floating-point faults made for real in the probe: the traps of start-up, the fault codes the
// handler derives, the flag test where traps are not armed, and the report's exact bytes.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "tests/probe/probe_process.hpp"

namespace pelvor::runtime {
namespace {

using pelvor::testing::runProbe;

std::string mathReport(const std::string& number, const std::string& reason) {
    return "\r\nrun-time error " + number + ": MATH\r\n- floating-point error: " + reason + "\r\n";
}

// How the probe prints a result: the shortest text that reads back as the same double.
std::string shortest(double value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

// Computed here, where no trap is armed, as the IEEE default results to compare with.
double product(double a, double b) {
    volatile double x = a;
    volatile double y = b;
    return x * y;
}
double quotient(double a, double b) {
    volatile double x = a;
    volatile double y = b;
    return x / y;
}
double narrowed(double a) {
    volatile double x = a;
    volatile float f = static_cast<float>(x);
    return f;
}

struct Operation {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string err; // the report, empty when the operation passes
    std::string out; // what the probe prints after the operation (nothing after a fault)
};

void PrintTo(const Operation& op, std::ostream* os) {
    *os << op.name;
}

// Not the program's arithmetic, but a fault the same handler must not loop on. aarch64 has no such
// fault: its quotient of a division by zero is 0.
#if defined(__aarch64__)
const Operation integerDivisionByZero{"integer_division_by_zero", {"intdiv", "7", "0"}, 0, "", "0"};
#else
const Operation integerDivisionByZero{
    "integer_division_by_zero", {"intdiv", "7", "0"}, 131, mathReport("M6103", "divide by 0"), ""};
#endif

// One operation under the program's start-up: a trap ends the run in its place, or, where the
// machine cannot trap, the flag test made after it as after each of the driver's steps.
class Traps : public ::testing::TestWithParam<Operation> {};

TEST_P(Traps, EndTheRunWithTheReportOrPassWithTheIeeeResult) {
    const Operation& op = GetParam();
    const auto end = runProbe(op.args);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, op.status);
    EXPECT_EQ(end.err, op.err);
    EXPECT_EQ(end.out, op.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Traps,
    ::testing::Values(
        Operation{"zero_by_zero", {"div", "0", "0"}, 129, mathReport("M6101", "invalid"), ""},
        Operation{
            "nonzero_by_zero", {"div", "-2", "0"}, 131, mathReport("M6103", "divide by 0"), ""},
        Operation{
            "double_overflow", {"mul", "1e308", "10"}, 132, mathReport("M6104", "overflow"), ""},
        // stepMax is single precision: a step too large for it overflows on the store.
        Operation{"double_stored_into_a_float",
                  {"narrow", "1e300"},
                  132,
                  mathReport("M6104", "overflow"),
                  ""},
        Operation{"largest_float_stored",
                  {"narrow", "3.4028234663852886e38"},
                  0,
                  "",
                  shortest(narrowed(3.4028234663852886e38))},
        Operation{"underflow_to_zero",
                  {"mul", "1e-300", "1e-300"},
                  0,
                  "",
                  shortest(product(1e-300, 1e-300))},
        Operation{"gradual_underflow_to_a_denormal",
                  {"mul", "1e-310", "0.5"},
                  0,
                  "",
                  shortest(product(1e-310, 0.5))},
        Operation{"float_store_underflow", {"narrow", "1e-40"}, 0, "", shortest(narrowed(1e-40))},
        Operation{"inexact", {"div", "1", "3"}, 0, "", shortest(quotient(1.0, 3.0))},
        integerDivisionByZero,
        Operation{"sigfpe_sent_to_the_process",
                  {"fpe-signal"},
                  140,
                  mathReport("M6112", "explicitly generated"),
                  ""},
        // 0/0 before the traps are armed leaves the invalid flag set; the first trap must still
        // name its own cause. And a division's flag left so must not be what the flag test finds.
        Operation{"stale_flag_before_start_up",
                  {"stale", "0", "0", "5", "0"},
                  131,
                  mathReport("M6103", "divide by 0"),
                  ""},
        Operation{"stale_division_flag_before_start_up",
                  {"stale", "1", "0", "0", "0"},
                  129,
                  mathReport("M6101", "invalid"),
                  ""},
        // Start-up sets round to nearest whatever the rounding was before.
        Operation{"rounding_reset_to_nearest",
                  {"rounding", "1", "3"},
                  0,
                  "",
                  shortest(quotient(1.0, 3.0))}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the machine cannot trap, the driver's flag test gives the same reports. The probe runs
// the operations with the traps never armed, then makes that test.
class FlagTest : public ::testing::TestWithParam<Operation> {};

TEST_P(FlagTest, ReportsTheFirstFaultInItsOrder) {
    const Operation& op = GetParam();
    const auto end = runProbe(op.args);
    EXPECT_EQ(end.status, op.status);
    EXPECT_EQ(end.err, op.err);
    EXPECT_EQ(end.out, op.out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlagTest,
    ::testing::Values(
        Operation{
            "zero_by_zero", {"flags", "div", "0", "0"}, 129, mathReport("M6101", "invalid"), ""},
        // A zero pivot's infinity makes later operations of the step invalid: the division,
        // which a trap would have stopped at, is the one reported.
        Operation{"division_counts_before_a_later_invalid_operation",
                  {"flags", "div", "1", "0", "div", "0", "0"},
                  131,
                  mathReport("M6103", "divide by 0"),
                  ""},
        Operation{"overflow_counts_before_a_later_invalid_operation",
                  {"flags", "mul", "1e308", "10", "div", "0", "0"},
                  132,
                  mathReport("M6104", "overflow"),
                  ""},
        Operation{"division_counts_before_an_earlier_overflow",
                  {"flags", "mul", "1e308", "10", "div", "1", "0"},
                  131,
                  mathReport("M6103", "divide by 0"),
                  ""},
        Operation{"overflow",
                  {"flags", "narrow", "1e300", "0"},
                  132,
                  mathReport("M6104", "overflow"),
                  ""},
        Operation{"underflow_and_inexact_pass",
                  {"flags", "mul", "1e-300", "1e-300", "div", "1", "3"},
                  0,
                  "",
                  "no fault"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Code {
    int code;
    const char* number;
    const char* reason;
};

// The case by its number, so that a test's name stays the same from build to build.
void PrintTo(const Code& c, std::ostream* os) {
    *os << c.number;
}

class Reports : public ::testing::TestWithParam<Code> {};

TEST_P(Reports, ShowTheNumberAndReasonAndEndWithTheCode) {
    const Code& c = GetParam();
    const auto end = runProbe({"report", std::to_string(c.code)});
    EXPECT_EQ(end.status, c.code);
    EXPECT_EQ(end.err, mathReport(c.number, c.reason));
    EXPECT_EQ(end.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Reports,
    ::testing::Values(Code{0x81, "M6101", "invalid"}, Code{0x82, "M6102", "denormal"},
                      Code{0x83, "M6103", "divide by 0"}, Code{0x84, "M6104", "overflow"},
                      Code{0x85, "M6105", "underflow"}, Code{0x86, "M6106", "inexact"},
                      Code{0x87, "M6107", "unemulated"}, Code{0x88, "M6108", "square root"},
                      Code{0x89, "M6109", ""}, // only CR LF follows
                      Code{0x8A, "M6110", "stack overflow"}, Code{0x8B, "M6111", "stack underflow"},
                      Code{0x8C, "M6112", "explicitly generated"}),
    [](const auto& info) { return std::string(info.param.number); });

} // namespace
} // namespace pelvor::runtime
