#pragma once
// Signals the program handles itself.

namespace pelvor::platform {

// A write to a pipe whose reader has gone fails with an error instead of killing the program.
void ignoreBrokenPipe();

// SIGINT, SIGTERM and SIGHUP call handler with the signal's number.
void catchTerminationSignals(void (*handler)(int signal));

} // namespace pelvor::platform
