#include "platform/posix/standard_handles.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/console.hpp"

namespace pelvor::platform {

namespace {

bool leftClosed = false;

// The null device, and not a file or a FIFO put in its place (a broken chroot or container).
bool isNullDevice(int fd) {
    constexpr unsigned memoryDevices = 1;
    constexpr unsigned null = 3;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == memoryDevices &&
           minor(st.st_rdev) == null;
}

} // namespace

namespace posix {

bool aStandardHandleIsClosed() {
    return leftClosed;
}

} // namespace posix

void guardStandardHandles() {
    // One look at all three: a closed descriptor answers POLLNVAL.
    pollfd handles[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    if (::poll(handles, 3, 0) < 0) {
        leftClosed = true; // nothing known: the report file's open takes care as if one were
        return;
    }
    for (const pollfd& handle : handles) {
        if ((handle.revents & POLLNVAL) == 0) {
            continue;
        }
        // The null device, opened the other way round: every use that failed on the closed
        // handle still fails, with the same error, and the pause's command inherits no closed
        // handle that a file it opens could take. Not blocking: whatever stands at the name may
        // be a FIFO, whose open would wait for a partner; the null device never blocks. It is
        // kept only where it lands on the closed handle itself, the lowest free descriptor. (With
        // a mode, a fortified build calls open itself: the package binds one import fewer.)
        const int flags = (handle.fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_NOCTTY;
        const int fd = ::open("/dev/null", flags, 0);
        if (fd == handle.fd && isNullDevice(fd)) {
            continue;
        }
        if (fd >= 0) {
            (void)::close(fd);
        }
        leftClosed = true;
    }
}

} // namespace pelvor::platform
