#pragma once
// Starting the system's command interpreter for the pause's reply.

#include <string_view>

namespace pelvor::platform {

// Runs reply as one command line with the program's own environment and standard handles and
// waits for it to end. argumentText is the interpreter's argument text (" /c " and the reply)
// for a platform whose interpreter takes one. Every failure is silent.
void runInterpreter(std::string_view argumentText, std::string_view reply);

} // namespace pelvor::platform
