#include "platform/signals.hpp"

#include <csignal>
#include <cstdint>

#include "platform/posix/hangup.hpp"
#include "platform/posix/signals.hpp"
#include "platform/posix/write_all.hpp"

namespace pelvor::platform {

namespace {

constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One bit per signal number.
std::uint64_t startIgnored = 0;

// The handler SIGHUP calls, when the program catches it; a hang-up found on a device calls it too.
void (*hangupHandler)(int signal) = nullptr;
// A termination signal is being acted on, or a hang-up has been: a further hang-up found on a
// device is the same event, met already.
volatile std::sig_atomic_t hangupMet = 0;

std::uint64_t bitOf(int signal) {
    return signal > 0 && signal <= 64 ? std::uint64_t{1} << (signal - 1) : 0;
}

void noteStartDisposition(int signal, const struct sigaction& old) {
    if (old.sa_handler == SIG_IGN) {
        startIgnored |= bitOf(signal);
    }
}

} // namespace

namespace posix {

bool ignoredAtStart(int signal) {
    return (startIgnored & bitOf(signal)) != 0;
}

sigset_t blockSignals(std::span<const int> signals) {
    sigset_t these;
    sigset_t before;
    sigemptyset(&these);
    for (const int signal : signals) {
        sigaddset(&these, signal);
    }
    ::sigprocmask(SIG_BLOCK, &these, &before);
    return before;
}

} // namespace posix

void ignoreWriteSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
        struct sigaction old {};
        if (::sigaction(signal, &ignore, &old) == 0) {
            noteStartDisposition(signal, old);
        }
    }
}

void catchTerminationSignals(void (*handler)(int signal)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Nothing is blocked while the handler runs, not even its own signal: the end of the run it
    // may carry out can wait on a device, and a second termination signal must still get through.
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a handler that returns has noted a signal for an end already running, and
    // a write of that end that waits for room must come back and find out it may not wait.
    action.sa_flags = SA_NODEFER;
    // Blocked while they are set: one that comes meanwhile waits, and meets the disposition it
    // is left with, the handler or the ignoring.
    const sigset_t before = posix::blockSignals(terminationSignals);
    for (const int signal : terminationSignals) {
        // One call sets the handler and tells what was there before. A signal ignored when the
        // program started (a background job, a run under nohup) was meant to stay ignored: its
        // old disposition is put back, and one that came meanwhile is dropped with it.
        struct sigaction old {};
        if (::sigaction(signal, &action, &old) != 0) {
            continue;
        }
        if (old.sa_handler == SIG_IGN) {
            (void)::sigaction(signal, &old, nullptr);
            noteStartDisposition(signal, old);
        } else if (signal == SIGHUP) {
            hangupHandler = handler;
        }
    }
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void stopWaitingForDevices() {
    posix::waitForRoom = 0;
    hangupMet = 1;
}

namespace posix {

void meetHangup() {
    if (hangupHandler == nullptr || hangupMet != 0) {
        return;
    }
    hangupMet = 1;
    // The kernel's own SIGHUP may come a moment after the terminal already fails: blocked, it
    // waits, and the end by SIGHUP, which unblocks it, takes it with it.
    constexpr int hangup[] = {SIGHUP};
    (void)blockSignals(hangup);
    hangupHandler(SIGHUP);
}

} // namespace posix

} // namespace pelvor::platform
