#pragma once
// Starting the system's command interpreter for the pause's reply.

#include <string_view>

namespace pelvor::platform {

// Runs reply as one command line with the program's own environment and standard handles and
// waits for it to end: by the system's shell, or by the interpreter a platform names, with the
// argument text " /c " and the reply. Every failure is silent.
void runInterpreter(std::string_view reply);

} // namespace pelvor::platform
