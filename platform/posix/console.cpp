#include "platform/console.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/write_all.hpp"

namespace pelvor::platform {

void guardStandardHandles() {
    // A closed standard handle would be the first one open() hands out, and the report file would
    // receive the table. /dev/null opened the other way round takes its place: every use that
    // failed on the closed handle still fails, and with the same error.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int placeholder = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (placeholder >= 0 && placeholder != fd) {
            ::dup2(placeholder, fd);
            ::close(placeholder);
        }
    }
}

IoStatus writeStandardOutput(std::string_view bytes) {
    return posix::writeAll(STDOUT_FILENO, bytes);
}

void writeStandardError(std::string_view bytes) {
    (void)posix::writeAll(STDERR_FILENO, bytes);
}

InputKind standardInputKind() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) {
        return InputKind::stream; // the read then fails and says so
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
    termios mode{};
    if (major(st.st_rdev) == memoryDevices || ::tcgetattr(STDIN_FILENO, &mode) != 0) {
        return InputKind::device;
    }
    return (mode.c_lflag & ICANON) != 0 ? InputKind::lineTerminal : InputKind::characterTerminal;
}

long readStandardInput(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<long>(got);
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{STDIN_FILENO, POLLIN, 0};
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
                return -1;
            }
            continue;
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

void unreadStandardInput(std::size_t count) {
    if (count > 0) {
        (void)::lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR);
    }
}

} // namespace pelvor::platform
