#pragma once
// The system's error codes in the terms of the error reports.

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

} // namespace pelvor::platform::windows
