#pragma once
// The system's error codes in the terms of the error reports, and the write loop every handle
// shares.

#include <string_view>
#include <windows.h>

#include "platform/io_status.hpp"

namespace pelvor::platform::windows {

inline IoStatus openFailure(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
        return IoStatus::accessDenied;
    case ERROR_TOO_MANY_OPEN_FILES:
        return IoStatus::noHandle;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return IoStatus::notFound;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return IoStatus::alreadyExists;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return IoStatus::noMemory;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return IoStatus::diskFull;
    default: // ERROR_INVALID_NAME, ERROR_INVALID_PARAMETER, ERROR_FILENAME_EXCED_RANGE, ...
        return IoStatus::invalidRequest;
    }
}

inline IoStatus writeFailure(DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return IoStatus::diskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_INVALID_HANDLE: // a standard handle the program was started without
        return IoStatus::accessDenied;
    default: // ERROR_BROKEN_PIPE, ERROR_NO_DATA (the reader has gone), ERROR_IO_DEVICE, ...
        return IoStatus::failed;
    }
}

// Every byte, in one request where the device takes it all; short writes are continued.
inline IoStatus writeAll(HANDLE handle, std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // One request takes at most what a DWORD counts; the program's writes are far shorter.
        const DWORD request = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (::WriteFile(handle, next, request, &written, nullptr) == 0) {
            return writeFailure(::GetLastError());
        }
        if (written == 0) {
            return IoStatus::diskFull; // the device took nothing
        }
        next += written;
        left -= written;
    }
    return IoStatus::ok;
}

} // namespace pelvor::platform::windows
