#pragma once
// The two units of the program as a whole: their set-up and their end-of-run routine.

namespace pelvor::report {

// Prepares the screen and registers closeAllUnits as an end-of-run routine.
void setUpOutput();

// At every end of the run: closes the report file if it is still connected (writing out its
// buffer and keeping it), then ends the open screen line.
void closeAllUnits();

} // namespace pelvor::report
