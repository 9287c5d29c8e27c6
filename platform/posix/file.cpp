#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/errno_status.hpp"
#include "platform/posix/standard_handles.hpp"
#include "platform/posix/write_all.hpp"

namespace pelvor::platform {

namespace {

int descriptor(FileHandle handle) {
    return static_cast<int>(handle);
}

// The lowest descriptor the report file may have: 0, 1 and 2 are the standard handles, even
// where one is closed and no null device could stand in for it (a container or a chroot without
// /dev/null). On one of them the report file would receive the screen's rows or be read as the
// pause's reply, and the pause's command would inherit it.
constexpr int firstOwnDescriptor = 3;

// Opens name, retrying an open that a signal interrupted. Where a standard handle stayed closed
// the open would land on it, since the system hands out the lowest free descriptor: the closed
// handles are plugged for the moment of the open, so that the file gets a descriptor from 3 on,
// or none before anything is created (a new file given up would have to be removed, when
// another run may have opened and filled it meanwhile).
IoStatus openRetrying(const char* name, int flags, FileHandle& handle) {
    int plugs[firstOwnDescriptor];
    int plugged = 0;
    bool clear = true;
    if (posix::aStandardHandleIsClosed()) {
        int plug = -1;
        while ((plug = ::open("/", O_PATH | O_CLOEXEC)) >= 0 && plug < firstOwnDescriptor) {
            plugs[plugged++] = plug;
        }
        clear = plug >= 0;
        if (clear) {
            (void)::close(plug); // a descriptor from 3 on is free: the file's
        }
    }
    int fd = -1;
    if (clear) {
        while ((fd = ::open(name, flags, 0666)) < 0 && errno == EINTR) {
        }
    }
    const int error = errno;
    for (int i = 0; i < plugged; ++i) {
        (void)::close(plugs[i]);
    }
    if (fd < 0) {
        return posix::openFailure(error);
    }
    handle = fd;
    return IoStatus::ok;
}

// Holds the file for this handle: see holdFile.
IoStatus lock(int fd) {
    // flock, not a classic fcntl lock: it belongs to the open file description, so it is neither
    // dropped when some other descriptor of the same file is closed in the process nor shared
    // with the command, which does not inherit the descriptor; it goes with the description's
    // last close.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return IoStatus::accessDenied;
        }
        if (errno != EINTR) {
            return IoStatus::ok; // ENOLCK, EOPNOTSUPP, EINVAL...: locks are not to be had here
        }
    }
    return IoStatus::ok;
}

} // namespace

FileKind fileKind(const char* name) {
    struct stat st {};
    if (::stat(name, &st) != 0) {
        return FileKind::missing;
    }
    return S_ISFIFO(st.st_mode) ? FileKind::fifo : FileKind::other;
}

IoStatus createFile(const char* name, FileHandle& handle) {
    // The report file is not inherited by the pause's command.
    return openRetrying(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, handle);
}

IoStatus openFile(const char* name, FileAccess access, FileHandle& handle) {
    int flags = O_RDWR;
    if (access == FileAccess::readOnly) {
        flags = O_RDONLY;
    } else if (access == FileAccess::writeOnly) {
        flags = O_WRONLY;
    }
    // Not blocking: a FIFO's open would wait for its other end, forever if none comes. Once
    // open, the descriptor blocks again, so that a device or a FIFO without room makes the write
    // itself wait, as a file's write does.
    const IoStatus status = openRetrying(name, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, handle);
    if (status == IoStatus::ok) {
        (void)::fcntl(descriptor(handle), F_SETFL, 0);
    }
    return status;
}

IoStatus holdFile(FileHandle handle) {
    // A device or a FIFO is shared by whoever writes it (a link to /dev/null in every directory)
    // and has nothing to cut: a lock on it would only stop unrelated runs.
    struct stat st {};
    if (::fstat(descriptor(handle), &st) != 0 || !S_ISREG(st.st_mode)) {
        return IoStatus::ok;
    }
    return lock(descriptor(handle));
}

IoStatus holdCreatedFile(FileHandle handle) {
    return lock(descriptor(handle)); // created with O_EXCL: a new file on a disk
}

IoStatus truncateFile(FileHandle handle) {
    // A character device or a FIFO named pelvor.doc (say a link to /dev/null) has no length: it is
    // written as it is. A block device is not: it is refused the cut, and keeps its old bytes.
    struct stat st {};
    if (::fstat(descriptor(handle), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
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

std::int64_t writePosition(FileHandle handle) {
    struct stat st {};
    if (::fstat(descriptor(handle), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    const off_t at = ::lseek(descriptor(handle), 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<std::int64_t>(at);
}

IoStatus closeFile(FileHandle handle) {
    // After EINTR the descriptor is gone on this system: closing again could close another file.
    if (::close(descriptor(handle)) != 0 && errno != EINTR) {
        return posix::writeFailure(errno);
    }
    return IoStatus::ok;
}

} // namespace pelvor::platform
