#include "platform/process.hpp"

#include <windows.h>

#include "platform/windows/console_events.hpp"

namespace pelvor::platform {

void exitProcess(int status) {
    // No stdio buffers or C++ destructors to run: every device writes through at once.
    windows::closeChannels();
    ::ExitProcess(static_cast<UINT>(status & 0xFF));
}

void endBySignal(int) {
    // The system has no signals: a process the console's Ctrl-C, Ctrl-Break or close ends gets
    // this status from the console's own handler, and so the program's parent sees it here too.
    windows::closeChannels();
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

} // namespace pelvor::platform
