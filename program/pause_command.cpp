#include "program/pause_command.hpp"

#include <array>
#include <cstring>

#include "platform/interpreter.hpp"

namespace pelvor::program {

namespace {

constexpr std::string_view commandSwitch = " /c ";

std::array<char, maxArgumentText> argumentText;

} // namespace

void runPauseCommand(std::string_view reply) {
    // The interpreter cannot be handed a longer argument text, so such a reply is not run, and
    // that is no failure worth a word.
    if (reply.size() > maxArgumentText - commandSwitch.size()) {
        return;
    }
    // Nor is a reply that holds a NUL: no command line can carry it, and the part before it would
    // be a different command ("rm -r build\0.tmp" is not "rm -r build").
    if (reply.find('\0') != std::string_view::npos) {
        return;
    }
    std::memcpy(argumentText.data(), commandSwitch.data(), commandSwitch.size());
    std::memcpy(argumentText.data() + commandSwitch.size(), reply.data(), reply.size());
    platform::runInterpreter(
        std::string_view(argumentText.data(), commandSwitch.size() + reply.size()), reply);
}

} // namespace pelvor::program
