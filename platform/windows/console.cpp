#include "platform/console.hpp"

#include <windows.h>

#include "platform/windows/console_events.hpp"
#include "platform/windows/write_all.hpp"

namespace pelvor::platform {

namespace {

using windows::StandardChannel;

HANDLE standardHandle(DWORD which) {
    return ::GetStdHandle(which);
}

bool unusable(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return true;
    }
    // A handle value the parent passed on without the handle itself: a file the program opens
    // could be given that value, and the table would go into the report file.
    ::SetLastError(NO_ERROR);
    return ::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() == ERROR_INVALID_HANDLE;
}

// Every byte, made through the handle's channel, so that a console event ends the run even while
// the device keeps the write waiting.
IoStatus writeAllStandard(StandardChannel channel, DWORD which, std::string_view bytes) {
    const HANDLE handle = standardHandle(which);
    return windows::writeAll(bytes, [&](const char* next, DWORD request, DWORD& written) {
        return windows::writeStandard(channel, handle, next, request, written);
    });
}

} // namespace

void guardStandardHandles() {
    // The null device opened the other way round takes the missing handle's place: every use
    // that fails without the handle still fails, and the pause, finding a device, reads an empty
    // reply, as it does on the other systems the program runs on.
    constexpr struct {
        DWORD which;
        DWORD access;
    } handles[] = {{STD_INPUT_HANDLE, GENERIC_WRITE},
                   {STD_OUTPUT_HANDLE, GENERIC_READ},
                   {STD_ERROR_HANDLE, GENERIC_READ}};
    for (const auto& handle : handles) {
        if (!unusable(standardHandle(handle.which))) {
            continue;
        }
        const HANDLE placeholder =
            ::CreateFileA("NUL", handle.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (placeholder != INVALID_HANDLE_VALUE) {
            ::SetStdHandle(handle.which, placeholder);
        }
    }
}

IoStatus writeStandardOutput(std::string_view bytes) {
    // Straight to the handle: no run-time library's text mode turns LF into CR LF, so the screen's
    // bytes go out as the program made them.
    return writeAllStandard(StandardChannel::output, STD_OUTPUT_HANDLE, bytes);
}

void writeStandardError(std::string_view bytes) {
    (void)writeAllStandard(StandardChannel::error, STD_ERROR_HANDLE, bytes);
}

InputKind standardInputKind() {
    const HANDLE input = standardHandle(STD_INPUT_HANDLE);
    switch (::GetFileType(input)) {
    case FILE_TYPE_DISK:
        return InputKind::file;
    case FILE_TYPE_CHAR: {
        // A console, the null device or a serial line; only a console has a mode.
        DWORD mode = 0;
        if (::GetConsoleMode(input, &mode) == 0) {
            return InputKind::device;
        }
        return (mode & ENABLE_LINE_INPUT) != 0 ? InputKind::lineTerminal
                                               : InputKind::characterTerminal;
    }
    default: // a pipe, or a handle of no known type, whose read then fails and says so
        return InputKind::stream;
    }
}

long readStandardInput(std::span<char> buffer) {
    // A console in line mode delivers one line with its CR LF, as typed.
    const DWORD request =
        buffer.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(buffer.size());
    DWORD got = 0;
    if (windows::readStandard(StandardChannel::input, standardHandle(STD_INPUT_HANDLE),
                              buffer.data(), request, got) != 0) {
        return static_cast<long>(got);
    }
    switch (::GetLastError()) {
    case ERROR_BROKEN_PIPE: // the writer of the pipe has closed it: the end of the input
    case ERROR_HANDLE_EOF:
        return 0;
    default:
        return -1;
    }
}

long readTerminalLine(std::span<char> line) {
    // A console in line mode ends every line it delivers with CR LF and hands a longer line out
    // over several reads: the rest of it is read and dropped, so that none of it reaches whoever
    // reads the console next. The next line is never taken, since a read stops at a line's end.
    const long got = readStandardInput(line);
    if (got <= 0 || static_cast<std::size_t>(got) < line.size() ||
        line[static_cast<std::size_t>(got) - 1] == '\n') {
        return got;
    }
    char rest[256];
    for (;;) {
        const long more = readStandardInput(rest);
        if (more <= 0 || static_cast<std::size_t>(more) < sizeof rest || rest[more - 1] == '\n') {
            return got;
        }
    }
}

void unreadStandardInput(std::size_t count) {
    if (count > 0) {
        LARGE_INTEGER back{};
        back.QuadPart = -static_cast<LONGLONG>(count);
        (void)::SetFilePointerEx(standardHandle(STD_INPUT_HANDLE), back, nullptr, FILE_CURRENT);
    }
}

} // namespace pelvor::platform
