#pragma once
// The system's error numbers in the terms of the error reports.

#include <cerrno>

#include "platform/io_status.hpp"

namespace pelvor::platform::posix {

inline IoStatus openFailure(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
        return IoStatus::accessDenied;
    case EMFILE:
    case ENFILE:
        return IoStatus::noHandle;
    case ENOENT:
    case ENOTDIR:
        return IoStatus::notFound;
    case EEXIST:
        return IoStatus::alreadyExists;
    case ENOMEM:
        return IoStatus::noMemory;
    case ENOSPC:
    case EDQUOT:
        return IoStatus::diskFull;
    default: // EINVAL, EISDIR, ELOOP, ENAMETOOLONG, ...
        return IoStatus::invalidRequest;
    }
}

inline IoStatus writeFailure(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return IoStatus::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EBADF: // a handle open for reading only
        return IoStatus::accessDenied;
    default: // EIO, EFBIG, EPIPE, ...
        return IoStatus::failed;
    }
}

} // namespace pelvor::platform::posix
