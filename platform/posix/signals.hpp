#pragma once
// What the program's caller left it with: the signals that came in ignored, which the program
// keeps ignored, and which its pause's command inherits ignored too.

namespace pelvor::platform::posix {

// True when signal was ignored when the program set its own dispositions (SIGPIPE, SIGXFSZ,
// SIGINT, SIGTERM, SIGHUP). A signal the program never touches is answered false.
bool ignoredAtStart(int signal);

} // namespace pelvor::platform::posix
