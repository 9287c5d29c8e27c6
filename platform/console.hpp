#pragma once
// The standard handles: the screen, the reports and the pause's reply.

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/io_status.hpp"

namespace pelvor::platform {

// At start-up: a standard handle that is closed is given a placeholder that fails every use the
// closed handle would fail, so that no file the program opens can take its place. Where the
// system hands out the lowest free descriptor, the report file's open does it instead.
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

// After a read from a terminal in line mode that filled its whole request and whose last byte was
// last: true when more of that same line waits to be read. The terminal ends a line where its
// user did, whatever the line's length: at a line end character, which the read keeps as its last
// byte, or at a Ctrl-D, which leaves none.
bool terminalLineGoesOn(char last);

// After a read from a terminal in line mode that filled its whole request and whose last byte was
// last: reads the rest of that line, if any, and drops it, so nothing typed at the pause reaches
// whoever reads the terminal next. The next line is left, except one typed ahead behind a
// Ctrl-D that fell right at a read's end: the terminal shows it waiting as it would the rest of
// the line, and it goes with it.
void discardTerminalLine(char last);

} // namespace pelvor::platform
