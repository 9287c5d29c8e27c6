#include "platform/interpreter.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/signals.hpp"

namespace pelvor::platform {

namespace {

// The system's standard interpreter takes the whole reply as one command line; it has no use for
// the argument text with its " /c ".
char shellPath[] = "/bin/sh";
char runSwitch[] = "-c";
// A reply that begins with "-" is still the command, not options of the interpreter.
char endOfOptions[] = "--";

// The reply with its terminating NUL, for the argument vector.
std::array<char, 256> commandLine;

// While the command runs, the program waits for it as the C library's system() does: an
// interrupt or quit from the terminal is for the command (the whole foreground group gets it),
// and the program, ignoring both, goes on when the command has ended. A SIGTERM or SIGHUP sent
// to the program is passed on to the command's shell alone and waited out; the program then ends
// by it, so nothing the shell itself does happens after the program has gone. The programs the
// shell started are not sent it and are their own, as with system(): they may outlive the run. A
// second one while the shell still runs kills the shell.
constexpr int keyboardSignals[] = {SIGINT, SIGQUIT};
constexpr int passedSignals[] = {SIGTERM, SIGHUP};

volatile std::sig_atomic_t commandChild = 0;
volatile std::sig_atomic_t firstPassed = 0;
volatile std::sig_atomic_t timesPassed = 0;

void passOn(int signal) {
    if (firstPassed == 0) {
        firstPassed = signal;
    }
    const pid_t child = commandChild;
    if (child > 0) {
        ::kill(child, timesPassed == 0 ? signal : SIGKILL);
    }
    timesPassed = timesPassed + 1;
}

struct WaitDispositions {
    std::array<struct sigaction, 2> keyboard{};
    std::array<struct sigaction, 2> passed{};
    std::array<bool, 2> passing{};
};

void setWaitDispositions(WaitDispositions& saved) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < 2; ++i) {
        ::sigaction(keyboardSignals[i], &ignore, &saved.keyboard[i]);
    }
    struct sigaction pass {};
    pass.sa_handler = passOn;
    sigemptyset(&pass.sa_mask);
    for (const int signal : passedSignals) {
        sigaddset(&pass.sa_mask, signal);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        // One that came in ignored stays ignored, for the program and the command alike.
        saved.passing[i] = !posix::ignoredAtStart(passedSignals[i]);
        if (saved.passing[i]) {
            ::sigaction(passedSignals[i], &pass, &saved.passed[i]);
        }
    }
}

void restoreDispositions(const WaitDispositions& saved) {
    for (std::size_t i = 0; i < 2; ++i) {
        ::sigaction(keyboardSignals[i], &saved.keyboard[i], nullptr);
        if (saved.passing[i]) {
            ::sigaction(passedSignals[i], &saved.passed[i], nullptr);
        }
    }
}

// What the program changed for itself goes back to the default in the command: it ignores
// SIGPIPE and SIGXFSZ, catches the termination signals and SIGFPE, and ignores SIGINT and
// SIGQUIT while it waits. What came in ignored (nohup, trap '' HUP INT) stays ignored.
bool childSignalsDefault(sigset_t& signals, const WaitDispositions& saved) {
    if (::sigemptyset(&signals) != 0) {
        return false;
    }
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGFPE}) {
        if (!posix::ignoredAtStart(signal) && ::sigaddset(&signals, signal) != 0) {
            return false;
        }
    }
    return saved.keyboard[1].sa_handler == SIG_IGN || ::sigaddset(&signals, SIGQUIT) == 0;
}

bool prepareAttributes(posix_spawnattr_t& attributes, const WaitDispositions& saved) {
    sigset_t defaults;
    sigset_t noneBlocked;
    // The floating-point traps the program runs with need no care here: a new program image
    // starts with the processor's default floating-point state.
    return childSignalsDefault(defaults, saved) && ::sigemptyset(&noneBlocked) == 0 &&
           ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
           ::posix_spawnattr_setsigmask(&attributes, &noneBlocked) == 0 &&
           ::posix_spawnattr_setflags(&attributes,
                                      POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
}

pid_t start(char** arguments, const WaitDispositions& saved) {
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        return 0;
    }
    pid_t child = 0;
    const bool started =
        prepareAttributes(attributes, saved) &&
        ::posix_spawn(&child, shellPath, nullptr, &attributes, arguments, environ) == 0;
    ::posix_spawnattr_destroy(&attributes);
    return started ? child : 0;
}

void waitFor(pid_t child) {
    // Waited for without collecting it first: until it is collected its number cannot name
    // another process, so a signal passed on meanwhile reaches the command or nothing.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    commandChild = 0;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

void runInterpreter(std::string_view reply) {
    if (reply.size() >= commandLine.size()) {
        return;
    }
    std::memcpy(commandLine.data(), reply.data(), reply.size());
    commandLine[reply.size()] = '\0';
    char* arguments[] = {shellPath, runSwitch, endOfOptions, commandLine.data(), nullptr};

    // A signal to pass on waits while the command is started, until the command is there to get
    // it; the start does not wait on any device.
    const sigset_t before = posix::blockSignals(passedSignals);
    firstPassed = 0;
    timesPassed = 0;
    WaitDispositions saved;
    setWaitDispositions(saved);
    const pid_t child = start(arguments, saved);
    commandChild = child;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (child > 0) {
        waitFor(child);
    }
    restoreDispositions(saved);
    // The signal passed on is the program's own as well: raised now, the program's handler ends
    // the run by it.
    if (const int signal = firstPassed; signal != 0) {
        firstPassed = 0;
        ::raise(signal);
    }
}

} // namespace pelvor::platform
