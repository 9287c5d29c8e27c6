#pragma once
// The one end-of-run sequence that every way out of the program takes.

namespace pelvor::runtime {

using EndRoutine = void (*)();

// Appends a routine to the end-of-run list; the list is called newest first.
void registerEndRoutine(EndRoutine routine);

// Runs the end-of-run routines, then ends the process with the low 8 bits of status.
[[noreturn]] void endProgram(int status);

// Runs the end-of-run routines only (for an end by a termination signal, which then re-raises
// the signal). Like endProgram, a failure reported while they run starts a new end.
void runEndRoutines();

} // namespace pelvor::runtime
