#pragma once
// Waiting on a descriptor: the one place the program sleeps until a device can take or give
// bytes, and the one way it asks whether it could at once.

#include <cerrno>
#include <poll.h>

namespace pelvor::platform::posix {

// Sleeps until fd is ready for events (POLLIN, POLLOUT) or has hung up or failed, or, with a
// limit, for at most that many milliseconds. A signal that ends the sleep counts as a wake-up,
// and so does the limit: the caller tries again. False only when the wait itself failed.
inline bool waitUntilReady(int fd, short events, int limitMs = -1) {
    pollfd wait{fd, events, 0};
    return ::poll(&wait, 1, limitMs) >= 0 || errno == EINTR;
}

// What fd would report without waiting: the events it is ready for, POLLHUP, POLLERR; 0 when
// none or when it cannot be asked.
inline short readyNow(int fd, short events) {
    pollfd now{fd, events, 0};
    return ::poll(&now, 1, 0) == 1 ? now.revents : short{0};
}

} // namespace pelvor::platform::posix
