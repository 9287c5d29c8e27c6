#pragma once
// The program's own signal handling as the rest of the platform meets it: the signals that came
// in ignored, which the program keeps ignored and its pause's command inherits ignored too, and
// the blocking of signals around a change that one must not cut into.

#include <csignal>
#include <span>

namespace pelvor::platform::posix {

// True when signal was ignored when the program set its own dispositions (SIGPIPE, SIGXFSZ,
// SIGINT, SIGTERM, SIGHUP). A signal the program never touches is answered false.
bool ignoredAtStart(int signal);

// Adds signals to the blocked ones; returns the mask before, for SIG_SETMASK to put back.
sigset_t blockSignals(std::span<const int> signals);

} // namespace pelvor::platform::posix
