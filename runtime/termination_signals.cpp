#include "runtime/termination_signals.hpp"

#include <csignal>

#include "platform/process.hpp"
#include "platform/signals.hpp"
#include "runtime/end_program.hpp"

namespace pelvor::runtime {

namespace {

volatile std::sig_atomic_t holds = 0;
volatile std::sig_atomic_t taken = 0;

void take(int signal) {
    taken = signal;
    platform::stopWaitingForDevices();
}

[[noreturn]] void endBy(int signal) {
    runEndRoutines();
    platform::endBySignal(signal);
}

void onTerminationSignal(int signal) {
    if (endInProgress()) {
        // A second signal: the end it interrupts may be waiting on a device that never takes
        // its bytes, so nothing more of it is waited for.
        if (taken != 0) {
            platform::endBySignal(signal);
        }
        // The end already running must not start over underneath itself: it finishes, with
        // writes that no longer wait, and then the program ends by the signal.
        take(signal);
        return;
    }
    if (holds > 0) {
        // The buffers are half changed: the hold's end takes the signal up.
        if (taken == 0) {
            taken = signal;
        }
        return;
    }
    take(signal);
    endBy(signal);
}

} // namespace

void armTerminationSignals() {
    platform::catchTerminationSignals(onTerminationSignal);
}

int terminationSignalTaken() {
    return taken;
}

SignalHold::SignalHold() {
    holds = holds + 1;
}

SignalHold::~SignalHold() {
    holds = holds - 1;
    if (holds == 0 && taken != 0 && !endInProgress()) {
        const int signal = taken;
        take(signal);
        endBy(signal);
    }
}

} // namespace pelvor::runtime
