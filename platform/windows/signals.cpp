#include "platform/signals.hpp"

#include <csignal>
#include <cstdint>
#include <windows.h>

#include "platform/windows/console_events.hpp"

namespace pelvor::platform {

namespace {

void (*terminationHandler)(int signal) = nullptr;

// The event noted and not yet taken up, as the signal the run ends by, or 0; and how many have
// come (the ones the pause's command has are not counted).
volatile LONG pendingSignal = 0;
volatile LONG eventsTaken = 0;
// Set when an event is noted: every wait of the program's thread ends on it.
HANDLE eventNoted = nullptr;

// Whose a Ctrl-C or Ctrl-Break is, the run's or the pause's command's, is decided by the system's
// own record of the command: the event is the command's when it was raised from the moment the
// system created the command's process up to the moment the process ended, the end widened by one
// tick of the system's clock, in which those times are kept. The system sends a keyboard event to
// every process on the console one after the other, and the command may take it up and end within
// the tick in which the program's event is raised. An event raised before the command existed, or
// after it ended, is the run's. (The event's thread runs when it gets to, which on a busy machine
// is well after: it is the time the event was raised that counts.)
enum class Command {
    none,     // no command started, or none could be
    starting, // being started: the system has not yet said when it created it
    running,
    ended,
};
// Everything about the command below, read and changed by the events' threads and the program's
// thread, under commandLock. Neither holds it across anything but a look at the system's times.
SRWLOCK commandLock = SRWLOCK_INIT;
Command commandState = Command::none;
HANDLE commandProcess = nullptr; // while it runs
std::int64_t commandCreated = 0;
std::int64_t commandExited = 0;
// Events noted while the command was being started, the earliest raised first: the run's unless
// the system then says the command existed when each was raised.
LONG eventsWhileStarting = 0;
std::int64_t earliestWhileStarting = 0;
// One tick of the system's clock, in the system's time (100-nanosecond units).
std::int64_t clockTick = 0;
// The default tick, when the system does not say its own.
constexpr std::int64_t defaultClockTick = 156'250; // 15.625 ms

// The thread that took up a Ctrl-C or Ctrl-Break for the program, which returns to the system:
// the process does not end until it has, so that the system is not ending it while it is still
// in the middle of its own end.
HANDLE keyboardHandlerThread = nullptr;
// From the moment the end of the run is under way: a standard handle's call that does not finish
// within this many milliseconds is given up, as a device that cannot take the bytes.
volatile LONG givingUp = 0;
constexpr DWORD giveUpAfter = 250;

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

std::int64_t timeOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

std::int64_t now() {
    FILETIME time;
    ::GetSystemTimeAsFileTime(&time);
    return timeOf(time);
}

// When the event this thread carries was raised: the system starts a thread of its own for each
// event, so the thread's creation is the moment. (Should the system not say, the moment now.)
std::int64_t raisedAt() {
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    if (::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user) == 0) {
        return now();
    }
    return timeOf(created);
}

// Whose a keyboard event raised then is: the command's, or not (the run's, or the run's until the
// system says when the command being started was created). Under commandLock.
enum class Owner { command, run, runWhileStarting };

Owner ownerOf(std::int64_t raised) {
    switch (commandState) {
    case Command::none:
        return Owner::run;
    case Command::starting:
        return Owner::runWhileStarting;
    case Command::running:
        if (raised < commandCreated) {
            return Owner::run;
        }
        // The program's thread may not have learnt yet that the command has ended: the system has.
        if (::WaitForSingleObject(commandProcess, 0) == WAIT_OBJECT_0) {
            FILETIME created;
            FILETIME exited;
            FILETIME kernel;
            FILETIME user;
            if (::GetProcessTimes(commandProcess, &created, &exited, &kernel, &user) != 0 &&
                raised > timeOf(exited) + clockTick) {
                return Owner::run;
            }
        }
        return Owner::command;
    case Command::ended:
        return raised >= commandCreated && raised <= commandExited + clockTick ? Owner::command
                                                                               : Owner::run;
    }
    return Owner::run;
}

// The system calls this on a thread of its own, while the program's thread runs on.
BOOL WINAPI onConsoleEvent(DWORD event) {
    const bool keyboard = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    const std::int64_t raised = keyboard ? raisedAt() : 0;
    ::AcquireSRWLockExclusive(&commandLock);
    const Owner owner = keyboard ? ownerOf(raised) : Owner::run;
    if (owner == Owner::command) {
        ::ReleaseSRWLockExclusive(&commandLock);
        return TRUE; // the command's, whatever it does with it: the program waits for it
    }
    if (owner == Owner::runWhileStarting) {
        if (eventsWhileStarting++ == 0 || raised < earliestWhileStarting) {
            earliestWhileStarting = raised;
        }
    }
    const LONG taken = ::InterlockedIncrement(&eventsTaken);
    ::InterlockedExchange(&pendingSignal, signalFor(event));
    ::ReleaseSRWLockExclusive(&commandLock);
    if (taken > 1) {
        // A second event: the end the first began may be waiting on a device that never takes
        // its bytes, or the command's start on the system. The system ends the process here, with
        // no code of the process left to run, so no lock another thread holds is ever waited for.
        ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    if (keyboard) {
        (void)::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                                &keyboardHandlerThread, SYNCHRONIZE, FALSE, 0);
    }
    ::SetEvent(eventNoted);
    if (keyboard) {
        return TRUE; // the program's thread ends the run
    }
    // For these the system ends the process the moment this returns, before the report file is
    // written out: the program's thread ends it first.
    ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

namespace windows {

namespace {

// Takes up an event noted since the last look, on the program's thread: the run's end, unless
// the report output is changing its buffers or an end is already running (then the handler
// notes it and returns).
void takeUpEvent() {
    if (eventNoted == nullptr) {
        return;
    }
    // Reset before the look: an event noted after it sets it again.
    ::ResetEvent(eventNoted);
    const LONG signal = ::InterlockedExchange(&pendingSignal, 0);
    if (signal != 0) {
        terminationHandler(static_cast<int>(signal));
    }
}

struct Channel {
    HANDLE thread = nullptr;
    HANDLE request = nullptr; // set by the program's thread: a call to make
    HANDLE done = nullptr;    // set by the channel's thread: the call has returned
    // The call, and what it returned.
    bool write = false;
    HANDLE handle = nullptr;
    void* buffer = nullptr;
    DWORD size = 0;
    BOOL result = FALSE;
    DWORD count = 0;
    DWORD error = 0;
    // A call still out that the program gave up on: until it returns, nothing else is asked.
    bool abandoned = false;
};

Channel channels[3];

// Set when the process is about to end: a channel's thread asked for a call then returns.
volatile LONG closing = 0;

DWORD WINAPI carryOut(void* parameter) {
    Channel& channel = *static_cast<Channel*>(parameter);
    for (;;) {
        ::WaitForSingleObject(channel.request, INFINITE);
        if (closing != 0) {
            return 0;
        }
        channel.count = 0;
        channel.result =
            channel.write
                ? ::WriteFile(channel.handle, channel.buffer, channel.size, &channel.count, nullptr)
                : ::ReadFile(channel.handle, channel.buffer, channel.size, &channel.count, nullptr);
        channel.error = channel.result != 0 ? NO_ERROR : ::GetLastError();
        ::SetEvent(channel.done);
    }
}

void openChannels() {
    for (Channel& channel : channels) {
        if (channel.thread != nullptr) {
            continue;
        }
        channel.request = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        channel.done = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (channel.request == nullptr || channel.done == nullptr) {
            continue; // the calls are then made on the program's thread
        }
        // A small stack: the thread only makes the one call.
        channel.thread = ::CreateThread(nullptr, 64 * 1024, carryOut, &channel,
                                        STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    }
}

BOOL call(StandardChannel which, bool write, HANDLE handle, void* buffer, DWORD size,
          DWORD& count) {
    takeUpEvent();
    Channel& channel = channels[static_cast<int>(which)];
    count = 0;
    if (channel.thread == nullptr) {
        return write ? ::WriteFile(handle, buffer, size, &count, nullptr)
                     : ::ReadFile(handle, buffer, size, &count, nullptr);
    }
    if (channel.abandoned) {
        if (::WaitForSingleObject(channel.done, 0) != WAIT_OBJECT_0) {
            ::SetLastError(ERROR_OPERATION_ABORTED);
            return FALSE;
        }
        channel.abandoned = false;
    }
    channel.write = write;
    channel.handle = handle;
    channel.buffer = buffer;
    channel.size = size;
    ::SetEvent(channel.request);
    const HANDLE waits[] = {channel.done, eventNoted};
    for (;;) {
        const DWORD woken =
            ::WaitForMultipleObjects(2, waits, FALSE, givingUp != 0 ? giveUpAfter : INFINITE);
        if (woken == WAIT_OBJECT_0) {
            if (!write && channel.result == 0 && channel.error == ERROR_OPERATION_ABORTED) {
                // A console's read that Ctrl-C broke off: the event that comes with it is the
                // run's end, not the failed read.
                (void)::WaitForSingleObject(eventNoted, 1000);
                takeUpEvent();
            }
            count = channel.count;
            ::SetLastError(channel.error);
            return channel.result;
        }
        if (woken == WAIT_OBJECT_0 + 1) {
            // Ends the run, or notes the event for an end already running; meanwhile the call
            // is still out.
            channel.abandoned = true;
            takeUpEvent();
            channel.abandoned = false;
            continue;
        }
        // Given up, or a wait that failed: the call is left to finish on its own.
        channel.abandoned = true;
        ::SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
}

} // namespace

void closeChannels() {
    // The threads that wait for a call end before the process does, and so does a console
    // handler's thread on its way back to the system: the system would otherwise end them in
    // the middle of that. One still in a call that a device keeps waiting is
    // not waited for, nor one that does not end within a moment.
    ::InterlockedExchange(&closing, 1);
    HANDLE threads[4];
    DWORD count = 0;
    for (Channel& channel : channels) {
        if (channel.thread != nullptr && !channel.abandoned) {
            ::SetEvent(channel.request);
            threads[count++] = channel.thread;
        }
    }
    if (keyboardHandlerThread != nullptr) {
        threads[count++] = keyboardHandlerThread;
    }
    if (count > 0) {
        (void)::WaitForMultipleObjects(count, threads, TRUE, 1000);
    }
}

BOOL readStandard(StandardChannel channel, HANDLE handle, void* buffer, DWORD size, DWORD& got) {
    return call(channel, false, handle, buffer, size, got);
}

BOOL writeStandard(StandardChannel channel, HANDLE handle, const void* bytes, DWORD size,
                   DWORD& written) {
    // The channel's thread only reads from the buffer of a write.
    return call(channel, true, handle, const_cast<void*>(bytes), size, written);
}

void commandStarts() {
    // An event noted before now (at the prompt, or while the interpreter was looked for) ends the
    // run here, before any command is started.
    takeUpEvent();
    ::AcquireSRWLockExclusive(&commandLock);
    commandState = Command::starting;
    eventsWhileStarting = 0;
    ::ReleaseSRWLockExclusive(&commandLock);
}

void waitForCommand(HANDLE process) {
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    ::AcquireSRWLockExclusive(&commandLock);
    if (process == nullptr) {
        // None started: an event raised meanwhile reached no command, and is the program's.
        commandState = Command::none;
    } else {
        commandCreated = ::GetProcessTimes(process, &created, &exited, &kernel, &user) != 0
                             ? timeOf(created)
                             : now(); // it existed by now at the latest
        commandProcess = process;
        commandState = Command::running;
        if (eventsWhileStarting > 0 && earliestWhileStarting >= commandCreated) {
            // Each one raised while the command was being started reached it: none is the run's.
            if (::InterlockedExchangeAdd(&eventsTaken, -eventsWhileStarting) ==
                eventsWhileStarting) {
                ::InterlockedExchange(&pendingSignal, 0);
            }
        }
    }
    eventsWhileStarting = 0;
    ::ReleaseSRWLockExclusive(&commandLock);
    if (process == nullptr) {
        return;
    }

    if (eventNoted == nullptr) {
        ::WaitForSingleObject(process, INFINITE);
    } else {
        const HANDLE waits[] = {process, eventNoted};
        while (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            takeUpEvent();
        }
    }

    ::AcquireSRWLockExclusive(&commandLock);
    const bool known =
        ::GetProcessTimes(process, &created, &exited, &kernel, &user) != 0 && timeOf(exited) != 0;
    commandExited = known ? timeOf(exited) : now(); // it had ended by now at the latest
    commandProcess = nullptr;
    commandState = Command::ended;
    ::ReleaseSRWLockExclusive(&commandLock);
}

} // namespace windows

void ignoreWriteSignals() {
    // Nothing to do: here a write to a pipe whose reader has gone fails with ERROR_NO_DATA, and
    // no signal ends the process for that or for a file grown past a limit.
}

void catchTerminationSignals(void (*handler)(int signal)) {
    terminationHandler = handler;
    if (eventNoted == nullptr) {
        eventNoted = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    if (eventNoted == nullptr) {
        return; // no way to wake the program's thread: the events keep the system's handling
    }
    DWORD adjustment = 0;
    DWORD increment = 0;
    BOOL adjustmentDisabled = FALSE;
    clockTick = ::GetSystemTimeAdjustment(&adjustment, &increment, &adjustmentDisabled) != 0 &&
                        increment != 0
                    ? increment
                    : defaultClockTick;
    windows::openChannels();
    // A program started with Ctrl-C ignored (a process group of its own) keeps ignoring it: the
    // system then calls no handler for Ctrl-C.
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void stopWaitingForDevices() {
    ::InterlockedExchange(&givingUp, 1);
}

} // namespace pelvor::platform
