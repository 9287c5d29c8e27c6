#include "platform/signals.hpp"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <iterator>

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

namespace {

// The handler given to catchTerminationSignals, and what reached it while the dispositions were
// being set: a termination signal that was ignored at the start must not end the run in the
// moment between the call that sets the handler and the one that puts the ignoring back.
void (*terminationHandler)(int signal) = nullptr;
volatile std::sig_atomic_t settingDispositions = 0;
volatile std::sig_atomic_t cameWhileSetting = 0; // one bit per index in terminationSignals

void onTerminationSignal(int signal) {
    if (settingDispositions != 0) {
        for (std::size_t i = 0; i < std::size(terminationSignals); ++i) {
            if (terminationSignals[i] == signal) {
                cameWhileSetting = cameWhileSetting | (1 << i);
            }
        }
        return;
    }
    terminationHandler(signal);
}

} // namespace

void catchTerminationSignals(void (*handler)(int signal)) {
    terminationHandler = handler;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    // Nothing is blocked while the handler runs, not even its own signal: the end of the run it
    // may carry out can wait on a device, and a second termination signal must still get through.
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a handler that returns has noted a signal for an end already running, and
    // a write of that end that waits for room must come back and find out it may not wait.
    action.sa_flags = SA_NODEFER;
    settingDispositions = 1;
    for (const int signal : terminationSignals) {
        // One call sets the handler and tells what was there before. A signal ignored when the
        // program started (a background job, a run under nohup) was meant to stay ignored: its
        // old disposition is put back.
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
    settingDispositions = 0;
    // What came meanwhile is acted on now, unless it was one of the signals kept ignored.
    for (std::size_t i = 0; i < std::size(terminationSignals); ++i) {
        const int signal = terminationSignals[i];
        if ((cameWhileSetting & (1 << i)) != 0 && !posix::ignoredAtStart(signal)) {
            cameWhileSetting = cameWhileSetting & ~(1 << i);
            handler(signal);
        }
    }
    cameWhileSetting = 0;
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
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    ::sigprocmask(SIG_BLOCK, &hangup, nullptr);
    hangupHandler(SIGHUP);
}

} // namespace posix

} // namespace pelvor::platform
