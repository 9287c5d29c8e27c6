#pragma once
// The one way the run-time's error reports are put together: pieces appended to a fixed buffer of
// the caller's, each cut to the room that is left, so that no length of a piece or of the buffer
// can take a report past the buffer's end. It makes plain stores into that buffer and nothing else
// (no allocation, no lock, no call that is unsafe in a signal handler, nothing that throws), so
// the floating-point report is built with it inside the trap handler.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace pelvor::runtime {

class ReportBuilder {
public:
    explicit ReportBuilder(std::span<char> buffer) noexcept : buffer_(buffer) {}

    // Appends as much of bytes as there is room for and drops the rest.
    void put(std::string_view bytes) noexcept {
        const std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
        std::copy_n(bytes.data(), n, buffer_.data() + used_);
        used_ += n;
    }

    // Appends the last count decimal digits of value, leading zeros included:
    // putDigits<4>(6422) is "6422", putDigits<2>(101) is "01".
    template <std::size_t count> void putDigits(unsigned value) noexcept {
        std::array<char, count> digits;
        for (std::size_t i = count; i > 0; --i) {
            digits[i - 1] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        put(std::string_view(digits.data(), digits.size()));
    }

    // What the buffer holds so far.
    std::string_view text() const noexcept { return {buffer_.data(), used_}; }

private:
    std::span<char> buffer_;
    std::size_t used_ = 0;
};

} // namespace pelvor::runtime
