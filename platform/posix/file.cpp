#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errno_status.hpp"
#include "platform/posix/write_all.hpp"

namespace pelvor::platform {

namespace {

int descriptor(FileHandle handle) {
    return static_cast<int>(handle);
}

IoStatus opened(int fd, FileHandle& handle) {
    if (fd < 0) {
        return posix::openFailure(errno);
    }
    handle = fd;
    return IoStatus::ok;
}

} // namespace

bool fileExists(const char* name) {
    struct stat st {};
    return ::stat(name, &st) == 0;
}

IoStatus createFile(const char* name, FileHandle& handle) {
    // The report file is not inherited by the pause's command.
    return opened(::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666), handle);
}

IoStatus openFile(const char* name, FileAccess access, FileHandle& handle) {
    int flags = O_RDWR;
    if (access == FileAccess::readOnly) {
        flags = O_RDONLY;
    } else if (access == FileAccess::writeOnly) {
        flags = O_WRONLY;
    }
    return opened(::open(name, flags | O_CLOEXEC | O_NOCTTY), handle);
}

IoStatus truncateFile(FileHandle handle) {
    // Only a regular file has a length to cut: a device or a pipe named pelvor.doc (say a link to
    // /dev/null) is written as it is.
    struct stat st {};
    if (::fstat(descriptor(handle), &st) == 0 && !S_ISREG(st.st_mode)) {
        return IoStatus::ok;
    }
    while (::ftruncate(descriptor(handle), 0) != 0) {
        if (errno != EINTR) {
            return posix::writeFailure(errno);
        }
    }
    return IoStatus::ok;
}

IoStatus writeFile(FileHandle handle, std::string_view bytes) {
    return posix::writeAll(descriptor(handle), bytes);
}

IoStatus closeFile(FileHandle handle) {
    // After EINTR the descriptor is gone on this system: closing again could close another file.
    if (::close(descriptor(handle)) != 0 && errno != EINTR) {
        return posix::writeFailure(errno);
    }
    return IoStatus::ok;
}

} // namespace pelvor::platform
