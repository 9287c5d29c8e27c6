#include "platform/console.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/hangup.hpp"
#include "platform/posix/poll_wait.hpp"
#include "platform/posix/write_all.hpp"

namespace pelvor::platform {

namespace {

// False once standardInputKind has found standard input to be no terminal and no device that
// could be one (a file, a pipe, a memory device, a closed handle): only a terminal hangs up or
// returns with nothing before the input's end, so the read need not ask. Until the kind is
// known, a read asks.
bool inputMayBeATerminal = true;

// A terminal in character mode whose settings let a read return with nothing (a minimum of 0
// bytes, at once or when its timer runs out). Only such a terminal makes an empty read that is
// not the end of the input.
bool returnsWithNothing(int fd) {
    termios mode{};
    return ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) == 0 && mode.c_cc[VMIN] == 0;
}

// How long a wait for input on fd may sleep before the read looks again, in milliseconds; -1 for
// as long as it takes. A terminal in character mode with a read minimum above one byte and no
// timer reports itself readable only once that minimum waits, although a read of fewer bytes
// returns as soon as they are there: left non-blocking, it would let the pause sleep on a line
// already typed. Such a terminal is looked at again every few milliseconds instead.
int inputWaitLimit(int fd) {
    constexpr int lookAgainMs = 10;
    termios mode{};
    if (inputMayBeATerminal && ::tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) == 0 &&
        mode.c_cc[VMIN] > 1 && mode.c_cc[VTIME] == 0) {
        return lookAgainMs;
    }
    return -1;
}

} // namespace

namespace posix {

bool hungUp(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return false; // a pipe whose writer has gone reports a hang-up too, and is no terminal
    }
    return (posix::readyNow(fd, POLLIN) & POLLHUP) != 0;
}

} // namespace posix

IoStatus writeStandardOutput(std::string_view bytes) {
    const IoStatus status = posix::writeAll(STDOUT_FILENO, bytes);
    if (status != IoStatus::ok && posix::hungUp(STDOUT_FILENO)) {
        posix::meetHangup();
    }
    return status;
}

void writeStandardError(std::string_view bytes) {
    (void)posix::writeAll(STDERR_FILENO, bytes);
}

InputKind standardInputKind() {
    inputMayBeATerminal = false;
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) {
        // A standard input left closed (where no /dev/null could stand in for it) is read as
        // that stand-in is: a device whose failed read is an empty reply. Any other failure is
        // a stream's, whose read then fails and says so.
        return errno == EBADF ? InputKind::device : InputKind::stream;
    }
    if (S_ISREG(st.st_mode)) {
        return InputKind::file;
    }
    if (!S_ISCHR(st.st_mode)) {
        return InputKind::stream;
    }
    // The memory devices (/dev/null, /dev/zero, /dev/full...) are never terminals: a run with the
    // null device as its input need not ask.
    constexpr unsigned memoryDevices = 1;
    if (major(st.st_rdev) == memoryDevices) {
        return InputKind::device;
    }
    inputMayBeATerminal = true; // a terminal, or one that has hung up and no longer answers
    termios mode{};
    if (::tcgetattr(STDIN_FILENO, &mode) != 0) {
        return InputKind::device;
    }
    return (mode.c_lflag & ICANON) != 0 ? InputKind::lineTerminal : InputKind::characterTerminal;
}

long readStandardInput(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got > 0) {
            return static_cast<long>(got);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!posix::waitUntilReady(STDIN_FILENO, POLLIN, inputWaitLimit(STDIN_FILENO))) {
                return -1;
            }
            continue;
        }
        // The end of the input, or a failure: on a terminal that has hung up, either is the
        // hang-up. A terminal that returns with nothing is waited for, as line mode waits.
        if (!inputMayBeATerminal) {
            return got < 0 ? -1 : 0;
        }
        if (posix::hungUp(STDIN_FILENO)) {
            posix::meetHangup();
            return got < 0 ? -1 : 0;
        }
        if (got == 0 && returnsWithNothing(STDIN_FILENO)) {
            if (!posix::waitUntilReady(STDIN_FILENO, POLLIN)) {
                return -1;
            }
            continue;
        }
        return got < 0 ? -1 : 0;
    }
}

long readTerminalLine(std::span<char> line) {
    // A terminal in line mode hands out one line per read, never two, and keeps at most
    // terminalLineSize bytes of a line with its end: one read of that size takes the whole line,
    // and a line typed ahead of the read stays for the next reader.
    return readStandardInput(line);
}

void unreadStandardInput(std::size_t count) {
    if (count > 0) {
        (void)::lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR);
    }
}

} // namespace pelvor::platform
