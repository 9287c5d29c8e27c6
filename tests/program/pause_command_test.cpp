// The pause's command, run for real by the system's interpreter from this test process, which
// plays the program: what the command inherits, and that it is waited for.

#include "program/pause_command.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace pelvor::program {
namespace {

class PauseCommand : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pelvor-command-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        const std::string remove = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(remove.c_str()), 0);
    }

    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    static std::string contents(const std::string& file) {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

    std::string dir_;
};

// A field of /proc/self/status such as "SigIgn", as a bit mask.
unsigned long long statusMask(const std::string& status, const std::string& field) {
    const std::size_t at = status.find(field + ":");
    if (at == std::string::npos) {
        ADD_FAILURE() << field << " missing in " << status;
        return ~0ULL;
    }
    return std::stoull(status.substr(at + field.size() + 1), nullptr, 16);
}

unsigned long long bit(int signal) {
    return 1ULL << (signal - 1);
}

TEST_F(PauseCommand, TheCommandGetsDefaultSignalsAndAnEmptyMask) {
    // The program ignores SIGPIPE and SIGXFSZ and handles the termination signals; a command must
    // not start with a pipe write that fails instead of ending it, nor with Ctrl-C ignored or
    // held back.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved[5];
    const int handled[] = {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(::sigaction(handled[i], &ignore, &saved[i]), 0);
    }
    sigset_t held;
    sigset_t savedMask;
    sigemptyset(&held);
    sigaddset(&held, SIGUSR2);
    sigaddset(&held, SIGINT);
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, &held, &savedMask), 0);

    runPauseCommand("exec grep -E '^Sig(Ign|Blk)' /proc/self/status > " + path("status"));

    ::sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    for (int i = 0; i < 5; ++i) {
        ::sigaction(handled[i], &saved[i], nullptr);
    }
    const std::string status = contents(path("status"));
    const unsigned long long ignored = statusMask(status, "SigIgn");
    for (const int signal : handled) {
        EXPECT_EQ(ignored & bit(signal), 0U) << "signal " << signal << " ignored: " << status;
    }
    EXPECT_EQ(statusMask(status, "SigBlk"), 0U) << status;
}

TEST_F(PauseCommand, FloatingPointTrapsDoNotReachTheCommand) {
    // The program runs with invalid operation, division by zero and overflow trapping; a command
    // computing an overflow must get infinity, not die of the program's settings.
    if (::feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW) == -1) {
        GTEST_SKIP() << "this machine cannot trap floating-point faults";
    }
    runPauseCommand("/usr/bin/python3 -c 'import sys; print(float(sys.argv[1]) * 10)' 1e308 > " +
                    path("product"));
    ::fedisableexcept(FE_ALL_EXCEPT);
    ::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(contents(path("product")), "inf\n");
}

extern "C" void noteSignal(int) {}

TEST_F(PauseCommand, WaitsForTheCommandThroughInterruptions) {
    // The command interrupts the wait with a signal whose handler does not restart calls; the
    // wait must go on, so the command has ended and been collected when the call returns.
    struct sigaction note {};
    note.sa_handler = noteSignal;
    struct sigaction saved {};
    ASSERT_EQ(::sigaction(SIGUSR1, &note, &saved), 0);

    runPauseCommand("kill -USR1 $PPID; kill -USR1 $PPID; echo done > " + path("marker"));

    ::sigaction(SIGUSR1, &saved, nullptr);
    EXPECT_EQ(contents(path("marker")), "done\n");
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(PauseCommand, AReplyBeginningWithADashIsACommandNotOptions) {
    runPauseCommand("-e 2>/dev/null; echo ran > " + path("marker"));
    EXPECT_EQ(contents(path("marker")), "ran\n");
}

TEST_F(PauseCommand, TheReplyIsOneCommandLineForTheInterpreter) {
    // Quotes, redirections and several commands: the interpreter sees the reply as it was typed.
    runPauseCommand("cd '" + dir_ + "' && printf '%s|' \"a  b\" c > out; echo $((6*7)) >> out");
    EXPECT_EQ(contents(path("out")), "a  b|c|42\n");
}

} // namespace
} // namespace pelvor::program
