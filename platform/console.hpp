#pragma once
// The standard handles: the screen, the reports and the pause's reply.

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/io_status.hpp"

namespace pelvor::platform {

// At start-up: a standard handle that is closed is given a placeholder that fails every use the
// closed handle would fail, so that no file the program opens can take its place.
void guardStandardHandles();

// The whole of bytes, in one request where the system takes it all; short writes and
// interruptions are retried until every byte is written or the device fails.
IoStatus writeStandardOutput(std::string_view bytes);

// Best effort and async-signal-safe: the reports must reach the console if anything can.
void writeStandardError(std::string_view bytes);

bool standardInputIsCharacterDevice();
bool standardInputIsTerminal();

// One read request of at most buffer.size() bytes, retried on interruption. Returns the count
// (0 at the end of the input), or -1 when the read failed.
long readStandardInput(std::span<char> buffer);

// After a terminal read that stopped short of the line end: reads the rest of that line and
// drops it, so nothing typed at the pause reaches whoever reads the terminal next.
void discardTerminalLine();

} // namespace pelvor::platform
