#pragma once
// How the system's own text ends a line, for the program's messages that are text and not
// records: the usage, the version and the refusals of the command line.

#include <array>
#include <cstddef>
#include <string_view>

namespace pelvor::platform {

#ifdef _WIN32
inline constexpr std::string_view lineEnd = "\r\n";
#else
inline constexpr std::string_view lineEnd = "\n";
#endif

// A text of the program's, each "\n" in it made the system's line end, at compile time.
template <std::size_t capacity> struct Text {
    std::array<char, capacity> bytes{};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};

template <std::size_t length> consteval Text<2 * length> systemText(const char (&text)[length]) {
    Text<2 * length> made;
    for (std::size_t i = 0; i + 1 < length; ++i) { // without the terminating NUL
        if (text[i] == '\n') {
            for (const char c : lineEnd) {
                made.bytes[made.size++] = c;
            }
        } else {
            made.bytes[made.size++] = text[i];
        }
    }
    return made;
}

} // namespace pelvor::platform
