#pragma once
// A write loop that finishes what it starts: short writes and interruptions are retried, and a
// descriptor that would block is waited for, until every byte is written or the device fails.

#include <cerrno>
#include <poll.h>
#include <string_view>
#include <unistd.h>

#include "platform/posix/errno_status.hpp"

namespace pelvor::platform::posix {

inline IoStatus writeAll(int fd, std::string_view bytes) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd wait{fd, POLLOUT, 0};
                if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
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
