#pragma once
// The start of every run.

namespace pelvor::runtime {

// Guards the standard handles, arms the floating-point settings and the signals, sets up the
// report output, runs the driver on the fixed system and ends with its result. Never returns.
[[noreturn]] void startUp();

} // namespace pelvor::runtime
