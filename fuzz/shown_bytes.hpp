#pragma once
// Bytes as a quoted, readable string for a mismatch report: printable ASCII as it is, the rest
// (and the quote) as \xNN.

#include <cstdio>
#include <string>
#include <string_view>

inline std::string shown(std::string_view bytes) {
    std::string out = "\"";
    for (const unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F && c != '"' ? "%c" : "\\x%02X", c);
        out += hex;
    }
    return out + "\"";
}
