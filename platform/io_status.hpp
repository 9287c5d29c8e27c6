#pragma once
// How a platform input/output operation ended, in the terms the error reports distinguish.

namespace pelvor::platform {

enum class IoStatus {
    ok,
    accessDenied,   // permission, a read-only handle, a lock or sharing conflict
    diskFull,       // the device has no room: nothing could be written
    noHandle,       // no file handle left (per process or system-wide)
    notFound,       // the file or its path does not exist
    alreadyExists,  // a new file was demanded but one exists
    noMemory,       // the system had no memory for the request
    invalidRequest, // the system rejected the request as invalid
    failed,         // any other failure: an I/O error, a file too large, a closed pipe
};

} // namespace pelvor::platform
