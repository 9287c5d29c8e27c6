/*
 * Turns a decoded format into one line of text, so that a test can compare a whole decoding with a
 * single expected string. Each descriptor gives one word, in order and parted by single blanks,
 * and an empty format gives an empty string.
 */
#pragma once
// Decoded descriptors as short text, for the tests' tables.

#include <cstdint>
#include <string>

#include "formatter/decoded_format.hpp"

namespace pelvor::testing {

using formatter::DecodedFormat;
using formatter::Descriptor;
namespace code = formatter::code;

// "4*F12.8", "2X", "6(", ")", "end>3": one decoded descriptor as a format would read, the repeat
// in front, the end with the index it reverts to.
inline std::string describe(DecodedFormat format) {
    std::string out;
    for (const Descriptor& d : format) {
        if (!out.empty()) {
            out += ' ';
        }
        const auto& p = d.parameters;
        auto number = [&out](std::int64_t n) { out += std::to_string(n); };
        // A group and an X show their repeat in their own way below. For the rest a repeat of 1 is
        // left out, so 3(2I2), decoded into one descriptor, reads 6*I2.1.
        if (d.repeat != 1 && d.code != code::groupOpen && d.code != code::X) {
            number(d.repeat);
            out += '*';
        }
        switch (d.code) {
        case code::A:
            out += 'A';
            number(p[0]);
            break;
        case code::I:
        case code::F:
            out += d.code == code::I ? 'I' : 'F';
            number(p[0]);
            out += '.';
            number(p[1]);
            break;
        case code::E:
            out += 'E';
            number(p[0]);
            out += '.';
            number(p[1]);
            out += 'E';
            number(p[2]);
            break;
        case code::X:
            // Repeat and count are shown as their product, so 2 times 3X and one 6X read alike.
            number(d.repeat * p[0]);
            out += 'X';
            break;
        case code::groupOpen:
            number(d.repeat);
            out += '(';
            break;
        case code::groupClose:
            out += ')';
            break;
        case code::end:
            out += "end>";
            number(static_cast<std::int64_t>(d.reversionPoint));
            break;
        case code::stop:
            out += "stop";
            break;
        default:
            // An unexpected code still shows by its number, so a failed comparison tells which one
            // it was.
            out += '?';
            number(d.code);
            break;
        }
    }
    return out;
}

} // namespace pelvor::testing
