#include "platform/signals.hpp"

#include <csignal>

namespace pelvor::platform {

namespace {

constexpr int terminationSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

void ignoreWriteSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void catchTerminationSignals(void (*handler)(int signal)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // One end at a time: the other termination signals wait while one is being handled.
    sigemptyset(&action.sa_mask);
    for (const int signal : terminationSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // A handler that only notes a held-back signal returns; the interrupted write or read goes on.
    action.sa_flags = SA_RESTART;
    for (const int signal : terminationSignals) {
        // A signal ignored when the program started (a background job, a run under nohup) was
        // meant to stay ignored.
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace pelvor::platform
