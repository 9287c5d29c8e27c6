#include "runtime/end_program.hpp"

#include <array>
#include <csignal>
#include <cstddef>

#include "platform/process.hpp"
#include "runtime/termination_signals.hpp"

namespace pelvor::runtime {

namespace {

// The program registers one routine (the report output's closeAllUnits); the room for a few
// more costs nothing.
std::array<EndRoutine, 8> routines{};
std::size_t registered = 0;

// A failure reported while the routines run begins a new end, which calls them again from the
// first: the failed unit has dropped what it could not write, so that pass only closes what is
// left. Should that pass fail too, nothing would ever succeed: the run ends at once.
constexpr int passesAllowed = 2;
volatile std::sig_atomic_t passesBegun = 0;

} // namespace

void registerEndRoutine(EndRoutine routine) {
    if (registered < routines.size()) {
        routines[registered++] = routine;
    }
}

void runEndRoutines() {
    if (passesBegun >= passesAllowed) {
        return;
    }
    passesBegun = passesBegun + 1;
    for (std::size_t i = registered; i > 0; --i) {
        routines[i - 1]();
    }
}

bool endInProgress() {
    return passesBegun > 0;
}

void endProgram(int status) {
    runEndRoutines();
    // An end that a termination signal started, or one that a signal came to while it ran, is
    // complete: the program ends by that signal, whatever status the end was begun with.
    if (const int signal = terminationSignalTaken(); signal != 0) {
        platform::endBySignal(signal);
    }
    platform::exitProcess(status);
}

} // namespace pelvor::runtime
