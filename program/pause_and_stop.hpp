#pragma once
// The two requests that interrupt the table: the pause after iteration 10, and the stop.

namespace pelvor::program {

// Ends the screen line, shows the prompt, reads one reply line and runs it as a command when it
// holds two or more characters after trailing blanks and tabs are cut.
void pauseForUser();

// Ends the screen line, shows the stop message and ends the run, status 0.
[[noreturn]] void stopProgram();

} // namespace pelvor::program
