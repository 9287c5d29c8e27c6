#pragma once
// Reading the pause's reply line from standard input.

#include <cstddef>
#include <span>

namespace pelvor::program {

inline constexpr std::size_t replyCapacity = 128;

// Reads one line into buffer (at most 128 characters) and returns the count. From a character
// device: one read, the line without its line end, at most 126 characters. From a file or a
// pipe: through the 132-byte console buffer. Input at its end reports F6501, a failed read F6500.
std::size_t readReply(std::span<char, replyCapacity> buffer);

} // namespace pelvor::program
