#pragma once
// The start of every run: the order in which the program's pieces are armed, and the driver
// wired to the devices, the pause and the stop.

namespace pelvor::solver {
struct System;
}

namespace pelvor::program {

// Guards the standard handles, arms the floating-point settings and the signals and sets up the
// report output, in that order. What every run does before its first computation.
void prepareRun();

// prepareRun(), then the driver on system with its requests served by the devices, the pause and
// the stop; ends the run with the driver's result. Never returns.
[[noreturn]] void startUp(const solver::System& system);

} // namespace pelvor::program
