#pragma once
// Handing the pause's reply to the command interpreter.

#include <cstddef>
#include <string_view>

namespace pelvor::program {

// The interpreter's argument text is " /c " and the reply, at most 125 characters: a reply of
// more than maxReply (121) characters is not run, on any platform, nor one that holds a NUL. The
// command runs with the program's environment and standard handles and is waited for; any
// failure is silent.
inline constexpr std::size_t maxArgumentText = 125;
inline constexpr std::size_t maxReply = maxArgumentText - std::string_view(" /c ").size();

void runPauseCommand(std::string_view reply);

} // namespace pelvor::program
