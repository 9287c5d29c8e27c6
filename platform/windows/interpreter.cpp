#include "platform/interpreter.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <windows.h>

#include "platform/windows/console_events.hpp"

namespace pelvor::platform {

namespace {

// Room for any name the system's own calls accept.
constexpr std::size_t nameCapacity = MAX_PATH;

// A candidate program's name with its terminating NUL, and the command line it is started with:
// the name in quotes, then the argument text, which begins with its blank.
std::array<char, nameCapacity> programName;
std::array<char, nameCapacity + 2 + 256> commandLine;

enum class Start { started, notFound, accessDenied, failed };

// The value of the environment variable name in the environment the program was started with,
// or nothing when it is not set. exactCase: that spelling of the name only.
std::optional<std::string_view> environmentValue(std::string_view name, bool exactCase) {
    for (char** entry = _environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (text.size() <= name.size() || text[name.size()] != '=') {
            continue;
        }
        const bool same = exactCase ? text.starts_with(name)
                                    : ::_strnicmp(text.data(), name.data(), name.size()) == 0;
        if (same) {
            return text.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

// programName := the parts, one after the other. False when they do not fit: a name that long is
// none the system could find.
bool setName(std::string_view first, std::string_view second = {}, std::string_view third = {}) {
    const std::size_t length = first.size() + second.size() + third.size();
    if (length >= programName.size()) {
        return false;
    }
    char* out = programName.data();
    for (const std::string_view part : {first, second, third}) {
        out = std::copy(part.begin(), part.end(), out);
    }
    *out = '\0';
    return true;
}

// A file of that name, in any case of its letters, as the file system matches names. A directory
// is none: the search goes on past it.
bool nameExists() {
    const DWORD attributes = ::GetFileAttributesA(programName.data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

Start startFailure(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    // A name that cannot exist, being too long or holding what no name may (quotes, say), is not
    // found either.
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
        return Start::notFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
        return Start::accessDenied;
    default: // too little memory, a file that is no program, ...
        return Start::failed;
    }
}

// The child shares the program's standard handles and its console; they must be inheritable for
// the child to receive them.
void shareStandardHandle(DWORD which, HANDLE& into) {
    into = ::GetStdHandle(which);
    if (into != nullptr && into != INVALID_HANDLE_VALUE) {
        (void)::SetHandleInformation(into, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
}

// Starts programName with the argument text " /c " and the reply, and the program's own
// environment, and waits for it.
Start startAndWait(std::string_view reply) {
    constexpr std::string_view commandSwitch = " /c ";
    const std::size_t nameLength = std::strlen(programName.data());
    if (nameLength + 2 + commandSwitch.size() + reply.size() >= commandLine.size()) {
        return Start::failed;
    }
    char* out = commandLine.data();
    *out++ = '"';
    std::memcpy(out, programName.data(), nameLength);
    out += nameLength;
    *out++ = '"';
    std::memcpy(out, commandSwitch.data(), commandSwitch.size());
    out += commandSwitch.size();
    std::memcpy(out, reply.data(), reply.size());
    out += reply.size();
    *out = '\0';

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    shareStandardHandle(STD_INPUT_HANDLE, startup.hStdInput);
    shareStandardHandle(STD_OUTPUT_HANDLE, startup.hStdOutput);
    shareStandardHandle(STD_ERROR_HANDLE, startup.hStdError);
    PROCESS_INFORMATION child{};
    // The command shares the console: from its creation on, Ctrl-C and Ctrl-Break are its own.
    windows::commandStarts();
    // The report file's handle is not inheritable, so only the standard handles go along.
    if (::CreateProcessA(programName.data(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         nullptr, &startup, &child) == 0) {
        const DWORD error = ::GetLastError();
        windows::waitForCommand(nullptr);
        return startFailure(error);
    }
    ::CloseHandle(child.hThread);
    windows::waitForCommand(child.hProcess);
    ::CloseHandle(child.hProcess);
    return Start::started;
}

bool isDirectory() {
    const DWORD attributes = ::GetFileAttributesA(programName.data());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool hasExtension(std::string_view name) {
    const std::size_t lastSeparator = name.find_last_of("\\/");
    const std::size_t period = name.rfind('.');
    return period != std::string_view::npos &&
           (lastSeparator == std::string_view::npos || period > lastSeparator);
}

// The interpreter COMSPEC names: a name without an extension is tried with each of the
// program extensions, and the first that exists is the one.
Start startNamedInterpreter(std::string_view name, std::string_view reply) {
    if (hasExtension(name)) {
        // A directory of that name is not found, whatever the system would make of starting it.
        if (!setName(name) || isDirectory()) {
            return Start::notFound;
        }
        return startAndWait(reply);
    }
    for (const std::string_view extension : {".com", ".exe", ".bat"}) {
        if (!setName(name, extension)) {
            return Start::notFound;
        }
        if (nameExists()) {
            return startAndWait(reply);
        }
    }
    return Start::notFound;
}

// programName := name in the directory a PATH entry names. The system reads an entry without its
// double quotes, and so does the search here (a ";" between them still ends the entry). False
// when the entry names no directory (it is empty or quotes only) or the name does not fit.
bool setNameOnPath(std::string_view entry, std::string_view name) {
    char* out = programName.data();
    char* const last = programName.data() + programName.size() - 1; // room for the NUL
    for (const char c : entry) {
        if (c == '"') {
            continue;
        }
        if (out == last) {
            return false;
        }
        *out++ = c;
    }
    if (out == programName.data()) {
        return false;
    }
    const bool separated = out[-1] == '\\' || out[-1] == '/';
    if (static_cast<std::size_t>(last - out) < (separated ? 0 : 1) + name.size()) {
        return false;
    }
    if (!separated) {
        *out++ = '\\';
    }
    out = std::copy(name.begin(), name.end(), out);
    *out = '\0';
    return true;
}

// "command.com" in the current directory, else in the first directory of PATH that has it.
bool findCommandCom() {
    constexpr std::string_view plain = "command.com";
    if (setName(plain) && nameExists()) {
        return true;
    }
    std::string_view path = environmentValue("PATH", false).value_or("");
    while (!path.empty()) {
        const std::size_t end = path.find(';');
        const std::string_view entry = path.substr(0, end);
        path = end == std::string_view::npos ? std::string_view() : path.substr(end + 1);
        if (setNameOnPath(entry, plain) && nameExists()) {
            return true;
        }
    }
    return false;
}

} // namespace

void runInterpreter(std::string_view reply) {
    // Environment names are not case-sensitive here, and the system itself spells this one
    // ComSpec: matched in capitals only, no stock installation would ever run a command.
    // Set but empty, it names nothing: as if it were not set (else the search would start a
    // file called ".com" or ".exe" in the current directory).
    if (const auto comspec = environmentValue("COMSPEC", false); comspec && !comspec->empty()) {
        const Start start = startNamedInterpreter(*comspec, reply);
        if (start != Start::notFound && start != Start::accessDenied) {
            return; // started, or a failure that ends the attempt
        }
    }
    if (findCommandCom()) {
        (void)startAndWait(reply);
    }
}

} // namespace pelvor::platform
