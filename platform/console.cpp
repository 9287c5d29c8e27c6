// The part of the console that reads the same on every platform: it goes through the
// platform's own reads.
#include "platform/console.hpp"

namespace pelvor::platform {

void discardTerminalLine(char last) {
    // A terminal in line mode delivers at most one line per read: a read that stops short of its
    // request has taken the rest of the line, with or without a line end (Ctrl-D ends a line
    // without one). Only a full read can leave more of it behind, and the terminal tells whether
    // it did.
    char chunk[256];
    while (terminalLineGoesOn(last)) {
        const long got = readStandardInput(chunk);
        if (got <= 0 || static_cast<unsigned long>(got) < sizeof chunk) {
            return;
        }
        last = chunk[got - 1];
    }
}

} // namespace pelvor::platform
