// The part of the console that reads the same on every platform: it goes through the
// platform's own reads.
#include "platform/console.hpp"

namespace pelvor::platform {

void discardTerminalLine() {
    // A terminal in line mode delivers at most one line per read: a read that ends with the line
    // end, or that stops short of its request without one (Ctrl-D ends a line that way), has taken
    // the rest of the line. Only a read that fills its whole request leaves more of it behind.
    char chunk[256];
    for (;;) {
        const long got = readStandardInput(chunk);
        if (got <= 0 || chunk[got - 1] == '\n' || static_cast<unsigned long>(got) < sizeof chunk) {
            return;
        }
    }
}

} // namespace pelvor::platform
