#include "platform/console.hpp"

namespace pelvor::platform {

void discardTerminalLine() {
    // A terminal in line mode delivers at most one line per read, so reading until a chunk ends
    // with the line end takes exactly the rest of the line.
    char chunk[256];
    for (;;) {
        const long got = readStandardInput(chunk);
        if (got <= 0 || chunk[got - 1] == '\n') {
            return;
        }
    }
}

} // namespace pelvor::platform
