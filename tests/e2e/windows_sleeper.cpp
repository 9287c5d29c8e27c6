// A command for the pause to run in the Windows tests: it says it has started, waits the
// milliseconds given, and says it is done. Its console control events are the system's default,
// so a Ctrl-C or Ctrl-Break it receives ends it (with 0xC000013A) before it says "slept".
//
//   windows_sleeper MILLISECONDS

#include <cstdlib>
#include <windows.h>

namespace {

void say(const char* text, DWORD length) {
    DWORD written = 0;
    (void)::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const DWORD milliseconds =
        argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : 0;
    say("sleeping\r\n", 10);
    ::Sleep(milliseconds);
    say("slept\r\n", 7);
    return 0;
}
