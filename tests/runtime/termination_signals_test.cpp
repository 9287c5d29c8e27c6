// Interrupt and termination signals sent to a real process: the end of the run is carried out,
// then the process ends by the signal; held back while a hold is alive or an end is running, and
// a further one ends an end that waits.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/probe/probe_process.hpp"

namespace pelvor::runtime {
namespace {

using pelvor::testing::inDirectory;
using pelvor::testing::Probe;
using pelvor::testing::ProbeOptions;
using pelvor::testing::runProbe;
using pelvor::testing::TempDir;

constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

TEST(TerminationSignals, RunTheEndSoTheReportFileIsCompleteThenEndByTheSignal) {
    for (const int sig : terminationSignals) {
        SCOPED_TRACE(sig);
        // Three rows are 438 bytes: all of them still in the buffer while the probe waits.
        TempDir dir;
        ProbeOptions options = inDirectory(dir.path());
        options.keepInputOpen = true;
        Probe probe({"wait", "3"}, options);
        ASSERT_TRUE(probe.waitForOutput("ready"));
        probe.signal(sig);
        const auto end = probe.finish();
        EXPECT_EQ(end.signal, sig);
        EXPECT_EQ(end.err, "");
        EXPECT_EQ(dir.read("pelvor.doc").size(), 195U + 3 * 81U);
        // The end of the run ended the screen line after the marker.
        ASSERT_GE(end.out.size(), 7U);
        EXPECT_EQ(end.out.substr(end.out.size() - 7), "ready\r\n");
    }
}

TEST(TerminationSignals, WaitForTheOutermostHoldToEnd) {
    const struct {
        const char* depth;
        const char* out;
    } cases[] = {
        {"0", "[newer]"},
        {"1", "[outer][newer]"},
        {"2", "[inner][outer][newer]"},
    };
    for (const auto& c : cases) {
        for (const int sig : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string("depth ") + c.depth + ", signal " + std::to_string(sig));
            const auto end = runProbe({"held", c.depth, std::to_string(sig)});
            EXPECT_EQ(end.signal, sig);
            EXPECT_EQ(end.out, c.out);
        }
    }
}

TEST(TerminationSignals, DuringAnEndLetItFinishOnceThenEndByTheSignal) {
    // The routine raises the signal itself: the end must not begin again underneath it, and the
    // older routine still runs.
    const auto end = runProbe({"signal-in-end", std::to_string(SIGTERM)});
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_EQ(end.out, "[signalling][after the signal][older]");
    EXPECT_EQ(end.err, "");
}

TEST(TerminationSignals, ASecondSignalEndsAnEndThatWaitsAtOnceByThatSignal) {
    // The end waits on a device that never delivers (a read of an open pipe nobody writes). A
    // signal during the probe's own end, or the signal that started the end, is taken up; the
    // next one, the same signal or another, ends the process there and then.
    const struct {
        const char* end;
        int first;
        int second;
    } cases[] = {
        {"normal", SIGTERM, SIGTERM}, {"normal", SIGINT, SIGHUP},  {"signal", SIGTERM, SIGTERM},
        {"signal", SIGTERM, SIGINT},  {"signal", SIGHUP, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.end) + " end, signals " + std::to_string(c.first) + " then " +
                     std::to_string(c.second));
        ProbeOptions options;
        options.keepInputOpen = true;
        Probe probe({"end-waits", c.end}, options);
        const bool byASignal = std::string_view(c.end) == "signal";
        if (byASignal) {
            ASSERT_TRUE(probe.waitForOutput("ready"));
            probe.signal(c.first);
        }
        ASSERT_TRUE(probe.waitForOutput("[waiting]"));
        if (!byASignal) {
            probe.signal(c.first);
        }
        // The first is handled before the second comes: signals sent together could be taken
        // in either order.
        ASSERT_TRUE(probe.waitUntilSignalsHandled());
        probe.signal(c.second);
        const auto end = probe.finish();
        EXPECT_EQ(end.signal, c.second);
        EXPECT_EQ(end.out, byASignal ? "ready[waiting]" : "[waiting]");
        EXPECT_EQ(end.err, "");
    }
}

TEST(TerminationSignals, AnInterruptIgnoredAtStartStaysIgnored) {
    // A job started in the background has SIGINT ignored; Ctrl-C at the terminal is not for it.
    ProbeOptions ignoring;
    ignoring.ignoreInterrupt = true;
    const auto ignored = runProbe({"raise", std::to_string(SIGINT)}, ignoring);
    EXPECT_EQ(ignored.signal, 0);
    EXPECT_EQ(ignored.status, 0);
    EXPECT_EQ(ignored.out, "survived");

    const auto caught = runProbe({"raise", std::to_string(SIGINT)});
    EXPECT_EQ(caught.signal, SIGINT);
    EXPECT_EQ(caught.out, "");
}

} // namespace
} // namespace pelvor::runtime
