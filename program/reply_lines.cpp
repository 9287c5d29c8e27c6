#include "program/reply_lines.hpp"

#include <algorithm>

namespace pelvor::program {

namespace {

bool endsInput(std::span<const char> delivered) {
    const std::size_t n = delivered.size();
    if (n >= 3 && delivered[n - 3] == endOfText) {
        return true; // Ctrl-Z, CR, LF (or any two bytes after the Ctrl-Z)
    }
    // The same line with a plain LF as its line end.
    return n >= 2 && delivered[n - 2] == endOfText && delivered[n - 1] == '\n';
}

bool isEndFiller(char c) {
    return c == endOfText || c == '\0';
}

} // namespace

std::size_t deviceReplyLength(std::string_view delivered) {
    std::size_t n = delivered.size();
    if (n > 0 && delivered[n - 1] == '\n') {
        --n;
        if (n > 0 && delivered[n - 1] == '\r') {
            --n;
        }
    }
    return std::min(n, deviceReplyLimit);
}

std::size_t typedReply(ConsoleRead read, void* source, std::span<char> reply) {
    const std::size_t most = std::min(reply.size(), deviceReplyLimit);
    std::size_t count = 0;
    for (;;) {
        char c = 0;
        const long got = read(source, std::span<char>(&c, 1));
        if (got <= 0) {
            return 0; // a line the terminal's end cut short was never entered: it is not run
        }
        if (c == '\r' || c == '\n') {
            return count;
        }
        // Past the reply's limit the line is still read, and dropped: what the user typed for
        // the program never reaches whoever reads the terminal next.
        if (count < most) {
            reply[count++] = c;
        }
    }
}

ConsoleInput::Fill ConsoleInput::refill() {
    if (ended_) {
        return Fill::ended;
    }
    const long got = read_(source_, buffer_);
    if (got < 0 || static_cast<unsigned long>(got) > buffer_.size()) {
        return Fill::failed;
    }
    if (got == 0) {
        ended_ = true;
        return Fill::ended;
    }
    std::size_t n = static_cast<std::size_t>(got);
    // The whole read goes with the end: what came before the Ctrl-Z in it is not input either.
    next_ = 0;
    if (endsInput(std::span<const char>(buffer_.data(), n))) {
        end_ = delivered_ = 0;
        ended_ = true;
        return Fill::ended;
    }
    delivered_ = n;
    while (n > 0 && isEndFiller(buffer_[n - 1])) {
        --n;
    }
    end_ = n;
    return Fill::filled;
}

std::size_t ConsoleInput::readAhead() {
    const std::size_t ahead = delivered_ - next_;
    if (!afterCarriageReturn_) {
        return ahead;
    }
    if (next_ < end_) {
        return buffer_[next_] == '\n' ? ahead - 1 : ahead;
    }
    if (ahead > 0 || ended_) {
        return ahead; // what follows the CR is a filler, or nothing
    }
    char next = 0;
    return read_(source_, std::span<char>(&next, 1)) == 1 && next != '\n' ? 1 : 0;
}

LineRead ConsoleInput::readLine(std::span<char> reply) {
    std::size_t count = 0;
    bool started = false; // a character of this line has been taken
    for (;;) {
        if (next_ == end_) {
            const Fill fill = refill();
            if (fill == Fill::failed) {
                return {LineStatus::readFailed, 0};
            }
            if (fill == Fill::ended) {
                return started ? LineRead{LineStatus::line, count}
                               : LineRead{LineStatus::endOfInput, 0};
            }
            continue; // a read of nothing but trailing fillers leaves the buffer empty
        }
        const char c = buffer_[next_++];
        if (afterCarriageReturn_) {
            afterCarriageReturn_ = false;
            if (c == '\n') {
                continue;
            }
        }
        if (c == '\r') {
            afterCarriageReturn_ = true;
            return {LineStatus::line, count};
        }
        if (c == '\n') {
            return {LineStatus::line, count};
        }
        started = true;
        if (count < reply.size()) {
            reply[count++] = c;
        }
    }
}

} // namespace pelvor::program
