#pragma once
// The line logic of the pause's reply, apart from the reads themselves.
//
// From a character device a reply is what one read delivered. From a file or a pipe it goes
// through the console input buffer: 132 bytes, filled by reads of up to 132 bytes, and keeps what a
// read delivered beyond the current line for the next one. The reads come from a callback, so the
// line logic runs the same on a real descriptor and on bytes handed over in chunks of any size.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace pelvor::program {

inline constexpr std::size_t consoleBufferSize = 132;

// The reply buffer: 128 characters. A character device is read with one request of that many
// bytes; its reply holds at most deviceReplyLimit characters, as a console line of 128 bytes did
// with its CR LF.
inline constexpr std::size_t replyCapacity = 128;
inline constexpr std::size_t deviceReplyLimit = replyCapacity - 2;

// What one read of a character device or a terminal in line mode makes of its bytes: the length
// of the reply, the line without its LF or CR LF, at most 126 characters. "dir\n" and "dir\r\n"
// give 3; "" gives 0; 200 characters and an LF give 126.
std::size_t deviceReplyLength(std::string_view delivered);

// One read request of at most into.size() bytes into into: returns the count, 0 at the end of the
// input, or a negative value when the read failed.
using ConsoleRead = long (*)(void* source, std::span<char> into);

// From a terminal in character mode, which hands over each key as it is typed: bytes read one at
// a time, so that nothing typed after the line end is taken, until a CR or LF (the line end, no
// part of the reply). The first deviceReplyLimit characters are the reply, as from a terminal in
// line mode; the rest of the line is read and dropped. A read that fails or delivers nothing (the
// terminal at its end) before the line end gives an empty reply: a line never entered is not run.
// "dir\r" gives 3 and leaves what follows the CR unread; an LF after the CR (a terminal that ends
// its lines with CR LF) is left too, an empty line, as line mode leaves it: reading on to see
// whether one comes could wait for a byte that never does, or take the next line's first.
std::size_t typedReply(ConsoleRead read, void* source, std::span<char> reply);

// The byte that marks the end of a text: a read that delivers it as its third byte from the end
// (a line of its own ended by CR LF) ends the input.
inline constexpr char endOfText = '\x1A';

enum class LineStatus {
    line,       // a line was read (possibly empty)
    endOfInput, // the input ended before any character or line end of a new line
    readFailed, // a read request failed
};

struct LineRead {
    LineStatus status;
    std::size_t count; // characters stored into the reply, 0 unless status is line
};

class ConsoleInput {
public:
    constexpr ConsoleInput(ConsoleRead read, void* source) : read_(read), source_(source) {}

    // Takes characters up to the next CR or LF. The first reply.size() of them are stored into
    // reply, the rest of the line is dropped; an LF right after a CR belongs to that line end.
    // A last line without a line end counts as a line.
    //
    // Examples, each from one read: "dir\r\n" gives "dir"; "dir" then the end gives "dir";
    // "\r\n" gives ""; "" gives endOfInput; "\x1A\r\n" and "a\r\n\x1A\r\n" give endOfInput;
    // "a\r\n\x1A" gives "a" (a trailing Ctrl-Z or NUL is not input).
    LineRead readLine(std::span<char> reply);

    // After the last line taken from a regular file: how many bytes the reads delivered beyond it,
    // for the file's offset to be set back by that much. An LF that completes the line's CR LF is
    // part of the line; when the CR was the last byte delivered, one more byte is read to see
    // (which is why this is for a regular file only: elsewhere that read could wait).
    // "dir\r\nnext" delivered in one read gives 4 after the line "dir".
    std::size_t readAhead();

private:
    enum class Fill { filled, ended, failed };
    Fill refill();

    ConsoleRead read_;
    void* source_;
    std::array<char, consoleBufferSize> buffer_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;       // the end of the input in the buffer, trailing fillers dropped
    std::size_t delivered_ = 0; // what the last read delivered, fillers included
    // The line before ended with CR: an LF that comes next is part of that line end. Kept as a
    // flag so the reader never waits for a byte that may not come.
    bool afterCarriageReturn_ = false;
    bool ended_ = false;
};

} // namespace pelvor::program
