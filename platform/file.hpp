#pragma once
// The report file's platform operations.

#include <cstdint>
#include <string_view>

#include "platform/io_status.hpp"

namespace pelvor::platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle noFile = -1;

enum class FileAccess { readWrite, readOnly, writeOnly };

bool fileExists(const char* name);

// Creates a new file, readable and writable, and opens it for reading and writing. Fails with
// alreadyExists when a file of that name appeared meanwhile.
IoStatus createFile(const char* name, FileHandle& handle);

// Opens an existing file in binary mode, positioned at its start, without truncating it.
IoStatus openFile(const char* name, FileAccess access, FileHandle& handle);

// Cuts the file to length 0.
IoStatus truncateFile(FileHandle handle);

// Writes every byte, retrying short writes and interruptions.
IoStatus writeFile(FileHandle handle, std::string_view bytes);

IoStatus closeFile(FileHandle handle);

} // namespace pelvor::platform
