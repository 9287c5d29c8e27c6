#include "program/pause_and_stop.hpp"

#include <array>
#include <string_view>

#include "program/pause_command.hpp"
#include "program/reply_reader.hpp"
#include "report/screen.hpp"
#include "runtime/end_program.hpp"

namespace pelvor::program {

namespace {

constexpr std::string_view stopMessage = "Stop - Program terminated.\r\n";
constexpr std::string_view pausePrompt =
    "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";
static_assert(stopMessage.size() == 28 && pausePrompt.size() == 67);

std::array<char, replyCapacity> reply;

// Ends the open screen line, then shows the message, which goes out in one request with its line
// end.
void showMessage(std::string_view message) {
    report::finishScreenLine();
    report::writeScreenText(message);
}

// No substr: its range check would bring the run-time's exception support into the link-time
// optimised program, and its start-up with it.
std::string_view withoutTrailingBlanks(std::string_view line) {
    const std::size_t last = line.find_last_not_of(" \t");
    return last == std::string_view::npos ? std::string_view()
                                          : std::string_view(line.data(), last + 1);
}

} // namespace

void pauseForUser() {
    showMessage(pausePrompt);
    const std::size_t count = readReply(reply);
    // One character is taken for a keystroke meant to continue, not for a command.
    const std::string_view command = withoutTrailingBlanks(std::string_view(reply.data(), count));
    if (command.size() >= 2) {
        runPauseCommand(command);
    }
}

void stopProgram() {
    showMessage(stopMessage);
    runtime::endProgram(0);
}

} // namespace pelvor::program
