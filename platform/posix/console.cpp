#include "platform/console.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

bool standardInputIsCharacterDevice() {
    struct stat st {};
    return ::fstat(STDIN_FILENO, &st) == 0 && S_ISCHR(st.st_mode);
}

bool standardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

long readStandardInput(std::span<char> buffer) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got >= 0) {
            return static_cast<long>(got);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

} // namespace pelvor::platform
