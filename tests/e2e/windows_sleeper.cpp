// A command for the pause to run in the Windows tests: it says it has started, waits the
// milliseconds given, and says it is done.
//
//   windows_sleeper [/c] MILLISECONDS [STATUS]
//
// (The "/c" is that of an interpreter's command line: COMSPEC may name the sleeper, which then
// is the pause's command itself, with the reply for its arguments.)
// Without STATUS its console control events are the system's default, so a Ctrl-C or Ctrl-Break
// it receives ends it (with 0xC000013A, or 0 under wine) before it says "slept". With STATUS it
// takes them itself: the first one ends the wait, and it says "stopped" and exits with STATUS.

#include <cstdlib>
#include <windows.h>

namespace {

HANDLE stopped = nullptr;

void say(const char* text, DWORD length) {
    DWORD written = 0;
    (void)::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE;
    }
    ::SetEvent(stopped);
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && argv[1][0] == '/' && argv[1][1] == 'c' && argv[1][2] == '\0') {
        --argc;
        ++argv;
    }
    const DWORD milliseconds =
        argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : 0;
    const bool takesEvents = argc > 2;
    if (takesEvents) {
        stopped = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    }
    say("sleeping\r\n", 10);
    if (!takesEvents) {
        ::Sleep(milliseconds);
    } else if (::WaitForSingleObject(stopped, milliseconds) == WAIT_OBJECT_0) {
        say("stopped\r\n", 9);
        return static_cast<int>(std::strtoul(argv[2], nullptr, 10));
    }
    say("slept\r\n", 7);
    return 0;
}
