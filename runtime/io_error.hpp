#pragma once
// The fixed-form report with which an input/output failure ends the run.

#include <span>
#include <string_view>

#include "platform/io_status.hpp"

namespace pelvor::runtime {

// The error numbers, shown as "F" and four digits.
enum class IoError {
    invalidRequest = 6412,    // opening: the system rejects the request as invalid
    accessDenied = 6414,      // opening: access denied, a sharing or lock conflict
    alreadyExists = 6415,     // opening: a new file was demanded but one exists
    fileNotFound = 6416,      // opening: the file or its path does not exist
    noHandle = 6417,          // opening: no file handle is left
    writeAccessDenied = 6421, // writing or cutting: access denied or a lock conflict
    diskFull = 6422,          // writing: nothing could be written, the device is full
    writeFailed = 6423,       // writing: any other failure of the device
    readFailed = 6500,        // reading the pause reply: the read failed
    endOfInput = 6501,        // reading the pause reply: standard input has ended
    noMemory = 6700,          // opening a unit: no memory left for it
};

// Writes the report for the current statement to standard error, then endProgram(1).
// unitName is "pelvor.doc" for the report file and "CON" for the console.
[[noreturn]] void reportIoError(IoError code, std::string_view unitName);

// What the unit was doing when the platform call failed: being opened, or written (a write, a
// cut or the close's last write). The same status is another report in each.
enum class IoOperation { open, write };

// The report for a failed platform call, by what the unit was doing and how the call failed:
// ioErrorFor(open, accessDenied) is F6414, ioErrorFor(write, accessDenied) F6421; a status the
// operation has no report of its own for is F6412 at the open and F6423 at a write.
IoError ioErrorFor(IoOperation operation, platform::IoStatus status);

// Reports a failed platform call with the report ioErrorFor gives, as reportIoError does.
[[noreturn]] void reportIoFailure(IoOperation operation, platform::IoStatus status,
                                  std::string_view unitName);

// The report's bytes, built in out without writing them: for tests and for the report itself.
// Returns what out holds: the report, or as much of it as out has room for.
std::string_view formatIoErrorReport(IoError code, std::string_view unitName, std::span<char> out);

} // namespace pelvor::runtime
