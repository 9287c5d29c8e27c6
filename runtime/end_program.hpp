#pragma once
// The one end-of-run sequence that every way out of the program takes.

namespace pelvor::runtime {

using EndRoutine = void (*)();

// Appends a routine to the end-of-run list; the list is called newest first.
void registerEndRoutine(EndRoutine routine);

// Runs the end-of-run routines, then ends the process with the low 8 bits of status, or by the
// termination signal taken up before or while they ran.
//
// A failure reported while the routines run (the report file's last block on a full disk) begins
// a new end with status 1, which runs the routines again from the newest; the interrupted end
// never resumes. A failure in that second end ends the process at once with its own status.
[[noreturn]] void endProgram(int status);

// Runs the end-of-run routines only (for an end by a termination signal, which then re-raises
// the signal). Like endProgram, a failure reported while they run starts a new end.
void runEndRoutines();

// True from the moment an end of the run has begun to call its routines.
bool endInProgress();

} // namespace pelvor::runtime
