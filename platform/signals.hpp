#pragma once
// Signals the program handles itself.

namespace pelvor::platform {

// A write to a pipe whose reader has gone, or past the file-size limit, fails with an error that
// the program reports, instead of killing it with the report file's buffer unwritten.
void ignoreWriteSignals();

// SIGINT, SIGTERM and SIGHUP call handler with the signal's number.
void catchTerminationSignals(void (*handler)(int signal));

} // namespace pelvor::platform
