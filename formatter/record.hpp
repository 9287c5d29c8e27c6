#pragma once
// The record under construction: the characters of one output line in a fixed buffer, and the
// blanks owed to it through X.
//
// The buffer holds `capacity` characters. A constant format's statement whose record would be
// longer does not compile (constant_format.hpp), so every field a statement places fits. The
// program's records need 80 (a list-directed record: its blank and 79 characters); the capacity
// is more, so that the editors show any double in F to 20 places (331 characters at most) as the
// reference tests hold them to, and a smaller buffer saves the run nothing measurable. A field
// that does not fit is not placed at all: only a test handing an editor a width no format of the
// program can have gets there.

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
    // blanks >= 0.
    void owe(std::int64_t blanks) {
        pendingBlanks_ = std::min(pendingBlanks_ + blanks, static_cast<std::int64_t>(capacity));
    }

    // The one way characters enter the record: room for a field of exactly n > 0 characters, all
    // blank, to be written over in the buffer itself. The owed blanks are placed in front of it
    // and the field counts as appended. Null, with nothing placed, for an empty field (which
    // places no owed blank) and for one that does not fit with the owed blanks.
    char* claim(std::size_t n) {
        const std::size_t blanks = static_cast<std::size_t>(pendingBlanks_) + n;
        if (n == 0 || blanks > capacity - length_) {
            return nullptr;
        }
        pendingBlanks_ = 0;
        putBlanks(blanks);
        return buffer_.data() + (length_ - n);
    }

    // Characters as a field of their own length.
    void append(std::string_view chars) {
        if (char* const field = claim(chars.size())) {
            std::copy_n(chars.data(), chars.size(), field);
        }
    }

    std::string_view chars() const { return {buffer_.data(), length_}; }

    // Starts a new, empty record that owes nothing.
    void clear() {
        length_ = 0;
        pendingBlanks_ = 0;
    }

private:
    // n <= capacity - length_. The blanks of a field or an X are few: up to 16 of them go in as
    // one block, whose bytes past the n blanks are not the record's yet (the buffer has room for
    // a block past its capacity), where a fill of any length would cost a call.
    void putBlanks(std::size_t n) {
        if (n <= blankBlock.size()) {
            std::copy_n(blankBlock.data(), blankBlock.size(), buffer_.data() + length_);
        } else {
            std::fill_n(buffer_.data() + length_, n, ' ');
        }
        length_ += n;
    }

    static constexpr std::string_view blankBlock = "                ";

    std::array<char, capacity + blankBlock.size()> buffer_;
    std::size_t length_ = 0;
    std::int64_t pendingBlanks_ = 0;
};

} // namespace pelvor::formatter
