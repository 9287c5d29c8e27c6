#pragma once
// Ending the process.

namespace pelvor::platform {

// Ends the process at once with the low 8 bits of status. Async-signal-safe.
[[noreturn]] void exitProcess(int status);

// Ends the process by the default action of the signal, so its parent sees that signal.
[[noreturn]] void endBySignal(int signal);

} // namespace pelvor::platform
