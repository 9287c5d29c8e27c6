#pragma once
// A write loop that finishes what it starts: short writes and interruptions are retried, and a
// descriptor that would block is waited for, until every byte is written or the device fails.
//
// Once the end of a run that a termination signal started has said so (waitForRoom cleared),
// the loop waits no more: a device that cannot take bytes at once fails the write.

#include <cerrno>
#include <csignal>
#include <string_view>
#include <unistd.h>

#include "platform/posix/errno_status.hpp"
#include "platform/posix/poll_wait.hpp"

namespace pelvor::platform::posix {

inline volatile std::sig_atomic_t waitForRoom = 1;

// True when a write to fd can go on without waiting: a regular file or the null device always,
// a pipe with room, a terminal whose output is not stopped.
inline bool roomNow(int fd) {
    return (readyNow(fd, POLLOUT) & POLLOUT) != 0;
}

inline IoStatus writeAll(int fd, std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        if (waitForRoom == 0 && !roomNow(fd)) {
            return IoStatus::failed;
        }
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (waitForRoom != 0 && !waitUntilReady(fd, POLLOUT)) {
                    return IoStatus::failed;
                }
                continue;
            }
            return writeFailure(errno);
        }
        if (written == 0) {
            return IoStatus::diskFull; // the device took nothing
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return IoStatus::ok;
}

} // namespace pelvor::platform::posix
