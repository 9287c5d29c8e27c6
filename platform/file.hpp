#pragma once
// The report file's platform operations.

#include <cstdint>
#include <string_view>

#include "platform/io_status.hpp"

namespace pelvor::platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle noFile = -1;

enum class FileAccess { readWrite, readOnly, writeOnly };

// What a name leads to, links followed.
enum class FileKind {
    missing,
    fifo, // a named pipe: the program must not be a reader of its own
    other,
};
FileKind fileKind(const char* name);

// Creates a new file, readable and writable, and opens it for reading and writing. Fails with
// alreadyExists when anything of that name exists (a dangling link included), and with noHandle,
// before anything is created, when no handle beyond the standard ones is left.
IoStatus createFile(const char* name, FileHandle& handle);

// Opens an existing file in binary mode, positioned at its start, without truncating it. The open
// never waits: a FIFO opened for writing without a reader fails (invalidRequest), and so does one
// whose reader is gone by the first write (failed).
IoStatus openFile(const char* name, FileAccess access, FileHandle& handle);

// Holds a file on a disk for this handle until its close, before anything of it is cut or
// written: a second run that finds it held is refused (accessDenied). The hold is advisory, so a
// program that does not ask for it (the pause's command) reads and writes the file as ever. A
// device or a FIFO has no content of its own to protect and is not held; a file system without
// locks holds nothing, and that is no failure.
IoStatus holdFile(FileHandle handle);
// The same for a file that createFile has just made: a file on a disk.
IoStatus holdCreatedFile(FileHandle handle);

// Cuts the file to length 0. A character device (the null device, a terminal) and a FIFO have no
// length and are written as they are; anything else that cannot be cut (a block device) fails.
IoStatus truncateFile(FileHandle handle);

// Writes every byte, retrying short writes and interruptions.
IoStatus writeFile(FileHandle handle, std::string_view bytes);

// Where the next write of a file on a disk goes: the number of bytes before it. -1 for anything
// that has no such place (a FIFO, a device) or cannot tell.
std::int64_t writePosition(FileHandle handle);

IoStatus closeFile(FileHandle handle);

} // namespace pelvor::platform
