#pragma once
// An interrupt or termination signal (SIGINT, SIGTERM, SIGHUP) runs the end-of-run sequence, so
// the report file keeps every row written so far, and then ends the program by that same signal.
//
// While the report output changes its buffers, the signal is held back and acted on when the
// change is complete, so an interrupted record is never written twice or in part.

namespace pelvor::runtime {

void armTerminationSignals();

// A termination signal that arrived while an end of the run was in progress, or 0. That end is
// left to finish; the program then ends by the signal instead of with the end's status.
int pendingTerminationSignal();

class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

} // namespace pelvor::runtime
