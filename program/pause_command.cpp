#include "program/pause_command.hpp"

#include "platform/interpreter.hpp"

namespace pelvor::program {

void runPauseCommand(std::string_view reply) {
    // The interpreter cannot be handed a longer argument text, so such a reply is not run, and
    // that is no failure worth a word.
    if (reply.size() > maxReply) {
        return;
    }
    // Nor is a reply that holds a NUL: no command line can carry it, and the part before it would
    // be a different command ("rm -r build\0.tmp" is not "rm -r build").
    if (reply.find('\0') != std::string_view::npos) {
        return;
    }
    platform::runInterpreter(reply);
}

} // namespace pelvor::program
