#pragma once
// An interrupt or termination signal (SIGINT, SIGTERM, SIGHUP) runs the end-of-run sequence, so
// the report file keeps every row written so far, and then ends the program by that same signal.
//
// It acts at once, whatever the run is doing, even while a write, a read or an open waits on a
// device. Only while the report output changes its buffers in memory is it held back, and acted
// on when the change is complete, so an interrupted record is never written twice or in part.
// From the moment a signal is taken up, writes give up instead of waiting for a device that has
// no room, and a further termination signal ends the process at once, without an end.

namespace pelvor::runtime {

void armTerminationSignals();

// The termination signal the run ends by, from the moment one is taken up (also one that came
// while an end of the run was already in progress, which is left to finish first), or 0.
int terminationSignalTaken();

// Holds termination signals back for an in-memory change; never held across a system call.
class SignalHold {
public:
    SignalHold();
    ~SignalHold();
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

} // namespace pelvor::runtime
