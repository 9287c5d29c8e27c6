#include "platform/process.hpp"

#include <csignal>
#include <unistd.h>

namespace pelvor::platform {

void exitProcess(int status) {
    // No stdio buffers or C++ destructors to run: every device writes through at once.
    ::_exit(status & 0xFF);
}

void endBySignal(int signal) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
    // Should the signal be blocked here (a handler that blocks its own signal while it runs),
    // raised now it stays pending and takes effect the moment it is unblocked.
    ::raise(signal);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    // Only a signal whose default action does not end the process gets here.
    ::_exit(128 + signal);
}

} // namespace pelvor::platform
