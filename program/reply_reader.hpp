#pragma once
// Reading the pause's reply line from standard input.

#include <cstddef>
#include <span>

#include "program/reply_lines.hpp"

namespace pelvor::program {

// Reads one line into buffer (at most 128 characters) and returns the count. From a character
// device or a terminal in line mode: one read, the line without its line end, at most 126
// characters. From a terminal in character mode: the bytes typed up to CR or LF, at most 126 of
// them, the rest of the line read and dropped; in every mode the pause waits for the line. From
// a file or a pipe: through the 132-byte console buffer; a regular file is left positioned just
// after the reply line. Input at its end reports F6501, a failed read F6500.
std::size_t readReply(std::span<char, replyCapacity> buffer);

} // namespace pelvor::program
