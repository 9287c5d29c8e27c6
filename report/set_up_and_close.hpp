#pragma once
// The two units of the program as a whole, the screen and the report file: their set-up for the
// run and their closing at its end.

namespace pelvor::report {

// Registers closeAllUnits as an end-of-run routine, so that every way the run ends closes the
// units. The screen needs nothing before its first record, and the report file is opened when
// the driver asks for it.
void setUpOutput();

// At every end of the run: closes the report file if it is still connected (writing out its
// buffer and keeping it), then ends the open screen line.
void closeAllUnits();

} // namespace pelvor::report
