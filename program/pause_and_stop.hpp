#pragma once
// The two requests that interrupt the table: the pause after iteration 10, and the stop.

#include <string_view>

namespace pelvor::program {

// Ends the screen line, shows the text (or the standard prompt), reads one reply line and runs
// it as a command when it holds two or more characters after trailing blanks and tabs are cut.
void pauseForUser(std::string_view text = {});

// Ends the screen line, shows the text (or the standard message) and ends the run, status 0.
[[noreturn]] void stopProgram(std::string_view text = {});

} // namespace pelvor::program
