#include "platform/interpreter.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelvor::platform {

namespace {

// The system's standard interpreter takes the whole reply as one command line; it has no use for
// the argument text with its " /c ".
char shellPath[] = "/bin/sh";
char runSwitch[] = "-c";
// A reply that begins with "-" is still the command, not options of the interpreter.
char endOfOptions[] = "--";

// The reply with its terminating NUL, for the argument vector.
std::array<char, 256> commandLine;

// Dispositions the program sets for itself that the command must not inherit: the program
// ignores SIGPIPE and SIGXFSZ, and catches the termination signals and SIGFPE.
bool childSignalsDefault(sigset_t& signals) {
    if (::sigemptyset(&signals) != 0) {
        return false;
    }
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGFPE}) {
        if (::sigaddset(&signals, signal) != 0) {
            return false;
        }
    }
    return true;
}

bool prepareAttributes(posix_spawnattr_t& attributes) {
    sigset_t defaults;
    sigset_t noneBlocked;
    // The floating-point traps the program runs with need no care here: a new program image
    // starts with the processor's default floating-point state.
    return childSignalsDefault(defaults) && ::sigemptyset(&noneBlocked) == 0 &&
           ::posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
           ::posix_spawnattr_setsigmask(&attributes, &noneBlocked) == 0 &&
           ::posix_spawnattr_setflags(&attributes,
                                      POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0;
}

} // namespace

void runInterpreter(std::string_view /*argumentText*/, std::string_view reply) {
    if (reply.size() >= commandLine.size()) {
        return;
    }
    std::memcpy(commandLine.data(), reply.data(), reply.size());
    commandLine[reply.size()] = '\0';
    char* arguments[] = {shellPath, runSwitch, endOfOptions, commandLine.data(), nullptr};

    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        return;
    }
    pid_t child = 0;
    const bool started =
        prepareAttributes(attributes) &&
        ::posix_spawn(&child, shellPath, nullptr, &attributes, arguments, environ) == 0;
    ::posix_spawnattr_destroy(&attributes);
    if (!started) {
        return;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace pelvor::platform
