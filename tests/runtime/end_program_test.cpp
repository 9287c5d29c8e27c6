// The end-of-run sequence in a real process: the order of the routines, the status's low 8 bits,
// and the one repeated pass after a failure inside the end.

#include <gtest/gtest.h>

#include <string>

#include "tests/probe/probe_process.hpp"

namespace pelvor::runtime {
namespace {

using pelvor::testing::runProbe;

const std::string closeFailure = "\r\nrun-time error F6422: CLOSE(pelvor.doc)\r\n- disk full\r\n";

TEST(EndProgram, CallsTheRoutinesNewestFirstAndEndsWithTheLowEightBits) {
    const struct {
        int status;
        int exitStatus;
    } cases[] = {{0, 0}, {1, 1}, {131, 131}, {256, 0}, {300, 44}, {-1, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const auto end = runProbe({"end", std::to_string(c.status)});
        EXPECT_EQ(end.status, c.exitStatus);
        EXPECT_EQ(end.out, "[newer][older]");
        EXPECT_EQ(end.err, "");
    }
}

TEST(EndProgram, AFailureInsideTheEndStartsOneNewEndFromTheNewestRoutine) {
    // The interrupted end never resumes: the older routine runs once, in the new end.
    const auto end = runProbe({"end-fails", "1"});
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.out, "[failing][failing][older]");
    EXPECT_EQ(end.err, closeFailure);
}

TEST(EndProgram, AFailureInTheNewEndTooEndsTheProcessAtOnce) {
    // A routine that can never succeed (a screen that cannot be written) is tried twice; the
    // second report ends the run with status 1 instead of starting a third end.
    for (const char* failures : {"2", "1000"}) {
        SCOPED_TRACE(failures);
        const auto end = runProbe({"end-fails", failures});
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.status, 1);
        EXPECT_EQ(end.out, "[failing][failing]");
        EXPECT_EQ(end.err, closeFailure + closeFailure);
    }
}

} // namespace
} // namespace pelvor::runtime
