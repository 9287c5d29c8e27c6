#pragma once
// The standard handles: the screen, the reports and the pause's reply.

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/io_status.hpp"

namespace pelvor::platform {

// At start-up: a standard handle that is closed is given a placeholder that fails every use the
// closed handle would fail, so that no file the program opens can take its place. Where no null
// device can be had the handle stays closed, and the report file's open keeps clear of it.
void guardStandardHandles();

// The whole of bytes, in one request where the system takes it all; short writes and
// interruptions are retried until every byte is written or the device fails.
IoStatus writeStandardOutput(std::string_view bytes);

// Best effort and async-signal-safe: the reports must reach the console if anything can.
void writeStandardError(std::string_view bytes);

// What standard input is, as far as reading the pause's reply goes.
enum class InputKind {
    stream,            // a pipe, a socket or the like: read through the console buffer
    file,              // a regular file: read the same way, and its offset can be set back
    device,            // a character device that is no terminal (the null device, /dev/zero)
    lineTerminal,      // a terminal in line mode: one read delivers at most one line
    characterTerminal, // a terminal in character (raw) mode: bytes come as they are typed
};

InputKind standardInputKind();

// One read request of at most buffer.size() bytes, retried on interruption. A standard input
// that the caller left non-blocking is waited for, asleep, until it has something to deliver; its
// flags stay as they are, since the caller shares them. So is a terminal whose settings let a read
// return with nothing, its settings untouched. Returns the count (0 at the end of the input), or
// -1 when the read failed. Where the system has a hang-up signal, a read that ends or fails on a
// terminal found hung up is acted on as that signal, and so is a failed writeStandardOutput.
long readStandardInput(std::span<char> buffer);

// Moves the offset of a regular file on standard input back by count bytes: what was read ahead
// of the reply line stays for whoever reads the file next.
void unreadStandardInput(std::size_t count);

// The longest line a terminal in line mode keeps, with its line end (Linux's line discipline
// keeps 4,095 characters and the end).
inline constexpr std::size_t terminalLineSize = 4096;

// One line from a terminal in line mode, as readStandardInput reads (line.size() is
// terminalLineSize): the line with its line end, if it has one (a Ctrl-D ends a line without
// one). Nothing of a later line is taken, and nothing of this one is left for whoever reads the
// terminal next.
long readTerminalLine(std::span<char> line);

} // namespace pelvor::platform
