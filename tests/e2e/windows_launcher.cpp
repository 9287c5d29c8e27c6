// Starts a Windows program with an environment block of its own making, for the end-to-end tests
// under wine, which gives a process started from the Unix side its own COMSPEC whatever the
// caller set. The block is the launcher's own environment with the changes named before "--":
//
//   windows_launcher [NAME=VALUE | NAME]... -- PROGRAM [ARGUMENTS]...
//
// NAME=VALUE sets NAME to VALUE, exactly as given; a NAME alone removes it. Either first removes
// every spelling of NAME, as names are matched without regard to case. PROGRAM is started with
// the launcher's standard handles and its exit status is the launcher's. A Ctrl-C or Ctrl-Break on
// the console is PROGRAM's: the launcher takes it up and waits on.

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace {

bool sameName(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry[name.size()] == '=' &&
           ::_strnicmp(entry.data(), name.data(), name.size()) == 0;
}

// The argument as one word of a command line that the C run-time splits back into the same; in
// quotes only when it holds a blank or a quote, or is empty, so that a command interpreter, which
// reads its line as it is, gets plain words plainly.
void appendArgument(std::string& line, std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
        line += argument;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
}

BOOL WINAPI waitOn(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

} // namespace

int main(int argc, char** argv) {
    int at = 1;
    std::vector<std::string> settings;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; ++at) {
        settings.emplace_back(argv[at]);
    }
    if (at + 1 >= argc) {
        ::fputs("usage: windows_launcher [NAME=VALUE | NAME]... -- PROGRAM [ARGUMENTS]...\n",
                stderr);
        return 2;
    }

    std::vector<std::string> entries;
    if (char* block = ::GetEnvironmentStringsA(); block != nullptr) {
        for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
            entries.emplace_back(entry);
        }
        ::FreeEnvironmentStringsA(block);
    }
    for (const std::string& setting : settings) {
        const std::string_view name = std::string_view(setting).substr(0, setting.find('='));
        std::erase_if(entries, [&](const std::string& entry) { return sameName(entry, name); });
        if (name.size() < setting.size()) {
            entries.push_back(setting);
        }
    }
    std::string environment;
    for (const std::string& entry : entries) {
        environment += entry;
        environment += '\0';
    }
    environment += '\0';

    std::string commandLine;
    for (int i = at + 1; i < argc; ++i) {
        if (!commandLine.empty()) {
            commandLine += ' ';
        }
        appendArgument(commandLine, argv[i]);
    }

    // A handler of its own, not the system's flag that ignores the events: PROGRAM would
    // inherit that.
    ::SetConsoleCtrlHandler(waitOn, TRUE);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        (void)::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION child{};
    if (::CreateProcessA(argv[at + 1], commandLine.data(), nullptr, nullptr, TRUE, 0,
                         environment.data(), nullptr, &startup, &child) == 0) {
        ::fprintf(stderr, "windows_launcher: %s does not start: error %lu\n", argv[at + 1],
                  ::GetLastError());
        return 2;
    }
    ::CloseHandle(child.hThread);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(child.hProcess, &status);
    ::CloseHandle(child.hProcess);
    return static_cast<int>(status);
}
