#include "runtime/termination_signals.hpp"

#include <csignal>

#include "platform/process.hpp"
#include "platform/signals.hpp"
#include "runtime/end_program.hpp"

namespace pelvor::runtime {

namespace {

volatile std::sig_atomic_t holds = 0;
volatile std::sig_atomic_t pending = 0;

[[noreturn]] void endBy(int signal) {
    runEndRoutines();
    platform::endBySignal(signal);
}

void onTerminationSignal(int signal) {
    // During a hold the buffers are half changed; during an end the routines are already
    // running and must not start over underneath themselves. Either way the signal waits.
    if (holds > 0 || endInProgress()) {
        if (pending == 0) {
            pending = signal;
        }
        return;
    }
    endBy(signal);
}

} // namespace

void armTerminationSignals() {
    platform::catchTerminationSignals(onTerminationSignal);
}

int pendingTerminationSignal() {
    return pending;
}

SignalHold::SignalHold() {
    holds = holds + 1;
}

SignalHold::~SignalHold() {
    holds = holds - 1;
    if (holds == 0 && pending != 0 && !endInProgress()) {
        const int signal = pending;
        // Taken up now: a failure in this end begins a new end of its own status.
        pending = 0;
        endBy(signal);
    }
}

} // namespace pelvor::runtime
