#include "platform/signals.hpp"

#include <csignal>
#include <windows.h>

namespace pelvor::platform {

namespace {

void (*terminationHandler)(int signal) = nullptr;
HANDLE programThread = nullptr;

int signalFor(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
        return SIGINT;
    case CTRL_BREAK_EVENT:
        return SIGBREAK;
    default: // the console closed, the user logging off, the system shutting down
        return SIGTERM;
    }
}

// Stops the program's thread where it stands, as a signal would interrupt it. The suspension
// takes effect asynchronously: asking for the thread's registers waits until it has.
bool stopProgramThread() {
    if (programThread == nullptr || ::SuspendThread(programThread) == static_cast<DWORD>(-1)) {
        return false;
    }
    CONTEXT registers{};
    registers.ContextFlags = CONTEXT_CONTROL;
    (void)::GetThreadContext(programThread, &registers);
    return true;
}

// The system calls this on a thread of its own, while the program's thread runs on.
BOOL WINAPI onConsoleEvent(DWORD event) {
    const bool stopped = stopProgramThread();
    // Ends the process, unless the program's thread is in the middle of changing a buffer: then
    // the signal is noted, and that thread ends the process as soon as the change is complete.
    terminationHandler(signalFor(event));
    if (stopped) {
        ::ResumeThread(programThread);
    }
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        // For these the system ends the process the moment this returns, before the report file
        // is written out: the program's thread ends it first.
        ::Sleep(INFINITE);
    }
    return TRUE;
}

} // namespace

void ignoreWriteSignals() {
    // Nothing to do: here a write to a pipe whose reader has gone fails with ERROR_NO_DATA, and
    // no signal ends the process for that or for a file grown past a limit.
}

void catchTerminationSignals(void (*handler)(int signal)) {
    terminationHandler = handler;
    // A real handle: GetCurrentThread() would name whichever thread uses it.
    if (programThread == nullptr) {
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                          &programThread, THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, 0);
    }
    // A program started with Ctrl-C ignored (a process group of its own) keeps ignoring it: the
    // system then calls no handler for Ctrl-C.
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void stopWaitingForDevices() {
    // Not carried out on this system: writes of the end that a console event started wait as
    // every other write does.
}

} // namespace pelvor::platform
