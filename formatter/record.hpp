#pragma once
// The record under construction: the characters of one output line in a fixed buffer, and the
// blanks owed to it through X.
//
// The buffer holds `capacity` characters; characters beyond it are dropped. A constant format
// whose longest record is longer does not compile (constant_format.hpp), and the program's records
// are at most 79 characters long, so the program never reaches the limit: it only keeps a format
// read at run time, or its huge field widths, from writing out of bounds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pelvor::formatter {

class Record {
public:
    static constexpr std::size_t capacity = 1024;

    // Blanks owed to the record. They are placed only in front of a character that follows
    // them, so blanks owed at the end of a record never reach it. The count saturates at the
    // capacity: blanks beyond it could never be placed anyway.
    std::int64_t pendingBlanks() const { return pendingBlanks_; }
    void setPendingBlanks(std::int64_t blanks) { pendingBlanks_ = clampCount(blanks); }
    void owe(std::int64_t blanks) {
        pendingBlanks_ = clampCount(pendingBlanks_ + clampCount(blanks));
    }

    // Appends characters, with the owed blanks in front of them. Appending nothing places no
    // owed blank.
    void append(std::string_view chars) {
        if (chars.empty()) {
            return;
        }
        placePendingBlanks();
        put(chars);
    }
    void append(char c) { append(std::string_view(&c, 1)); }
    // Appends count copies of c, in time bounded by the capacity whatever the count.
    void appendRepeated(char c, std::int64_t count) {
        if (count <= 0) {
            return;
        }
        placePendingBlanks();
        putRepeated(c, clampCount(count));
    }

    // Room for a field of exactly n > 0 characters, all blank, to be written over in the buffer
    // itself: the owed blanks are placed and the field counts as appended. Null, with nothing
    // placed, when the blanks and the field do not both fit; the field is then to be appended,
    // and cut at the capacity, as any other characters.
    char* claim(std::size_t n) {
        const std::size_t blanks = static_cast<std::size_t>(pendingBlanks_) + n;
        if (n == 0 || blanks > room()) {
            return nullptr;
        }
        pendingBlanks_ = 0;
        putBlanks(blanks);
        return buffer_.data() + (length_ - n);
    }

    // Places the owed blanks even though no character follows them: a list-directed record owes
    // its one leading blank and keeps it when nothing else is written.
    void placePendingBlanks() {
        const std::int64_t blanks = pendingBlanks_;
        pendingBlanks_ = 0;
        putBlanks(static_cast<std::size_t>(blanks));
    }

    std::string_view chars() const { return {buffer_.data(), length_}; }

    // Starts a new, empty record that owes nothing.
    void clear() {
        length_ = 0;
        pendingBlanks_ = 0;
    }

private:
    static constexpr std::int64_t clampCount(std::int64_t n) {
        return std::clamp<std::int64_t>(n, 0, static_cast<std::int64_t>(capacity));
    }

    std::size_t room() const { return capacity - length_; }

    void put(std::string_view chars) {
        const std::size_t n = std::min(chars.size(), room());
        std::copy_n(chars.data(), n, buffer_.data() + length_);
        length_ += n;
    }
    void putRepeated(char c, std::int64_t count) {
        const std::size_t n = std::min(static_cast<std::size_t>(count), room());
        std::fill_n(buffer_.data() + length_, n, c);
        length_ += n;
    }
    // The blanks of a field or an X are few: up to 16 of them go in as one block, whose bytes
    // past the n blanks are not the record's yet, where a fill of any length would cost a call.
    void putBlanks(std::size_t n) {
        if (n <= blankBlock.size() && room() >= blankBlock.size()) {
            std::copy_n(blankBlock.data(), blankBlock.size(), buffer_.data() + length_);
            length_ += n;
        } else {
            putRepeated(' ', static_cast<std::int64_t>(n));
        }
    }

    static constexpr std::string_view blankBlock = "                ";

    std::array<char, capacity> buffer_;
    std::size_t length_ = 0;
    std::int64_t pendingBlanks_ = 0;
};

} // namespace pelvor::formatter
