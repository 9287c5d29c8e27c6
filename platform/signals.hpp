#pragma once
// Signals the program handles itself.

namespace pelvor::platform {

// A write to a pipe whose reader has gone, or past the file-size limit, fails with an error that
// the program reports, instead of killing it with the report file's buffer unwritten.
void ignoreWriteSignals();

// SIGINT, SIGTERM and SIGHUP call handler with the signal's number, unless the program was
// started with that signal ignored. The handler may be entered again by any of them while it
// runs, so a second signal can end an end of the run that waits on a device. A call it
// interrupts and returns to fails with an interruption instead of going on.
void catchTerminationSignals(void (*handler)(int signal));

// For the end of a run that a termination signal started: from now on a write that the device
// cannot take at once gives up and fails, instead of waiting for room that a device nobody
// drains (a full pipe, a terminal whose output is stopped) never makes.
void stopWaitingForDevices();

} // namespace pelvor::platform
