#include "platform/file.hpp"

#include <windows.h>

#include "platform/windows/write_all.hpp"

namespace pelvor::platform {

namespace {

HANDLE native(FileHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Others may read and write the report file while the program has it open: the pause's command
// may well show it.
constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

DWORD accessOf(FileAccess access) {
    switch (access) {
    case FileAccess::readOnly:
        return GENERIC_READ;
    case FileAccess::writeOnly:
        return GENERIC_WRITE;
    default:
        return GENERIC_READ | GENERIC_WRITE;
    }
}

bool isDirectory(const char* name) {
    const DWORD attributes = ::GetFileAttributesA(name);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// No security attributes: the handle is not inherited, so the pause's command never holds the
// report file open.
IoStatus opened(HANDLE file, const char* name, FileHandle& handle) {
    if (file != INVALID_HANDLE_VALUE) {
        handle = reinterpret_cast<FileHandle>(file);
        return IoStatus::ok;
    }
    const DWORD error = ::GetLastError();
    // The system denies every access to a directory; what was asked for is simply no file.
    if (error == ERROR_ACCESS_DENIED && isDirectory(name)) {
        return IoStatus::invalidRequest;
    }
    return windows::openFailure(error);
}

} // namespace

FileKind fileKind(const char* name) {
    // A named pipe has names of its own (\\.\pipe\...), never one in a directory.
    return ::GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES ? FileKind::missing
                                                                 : FileKind::other;
}

IoStatus createFile(const char* name, FileHandle& handle) {
    return opened(::CreateFileA(name, GENERIC_READ | GENERIC_WRITE, sharing, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr),
                  name, handle);
}

IoStatus openFile(const char* name, FileAccess access, FileHandle& handle) {
    // OPEN_EXISTING keeps the content: it is cut only when the first record is written.
    return opened(::CreateFileA(name, accessOf(access), sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr),
                  name, handle);
}

IoStatus holdFile(FileHandle handle) {
    if (::GetFileType(native(handle)) != FILE_TYPE_DISK) {
        return IoStatus::ok; // a device is shared by whoever writes it and has nothing to cut
    }
    return holdCreatedFile(handle);
}

IoStatus holdCreatedFile(FileHandle handle) {
    // The sharing mode cannot tell a second run from any other program that opens the file with
    // the same sharing, the pause's command among them. A lock can: the system's locks keep others
    // from the bytes they cover, so the one taken here covers a single byte far beyond anything
    // the program writes, and only another run, asking for the same byte, meets it.
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(native(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at) != 0) {
        return IoStatus::ok;
    }
    const DWORD error = ::GetLastError();
    // Held by another run; any other refusal is a file system without locks, which holds nothing.
    return error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION
               ? IoStatus::accessDenied
               : IoStatus::ok;
}

IoStatus truncateFile(FileHandle handle) {
    // Only a file on a disk has a length to cut: a device named pelvor.doc is written as it is.
    if (::GetFileType(native(handle)) != FILE_TYPE_DISK) {
        return IoStatus::ok;
    }
    LARGE_INTEGER start{};
    if (::SetFilePointerEx(native(handle), start, nullptr, FILE_BEGIN) == 0 ||
        ::SetEndOfFile(native(handle)) == 0) {
        return windows::writeFailure(::GetLastError());
    }
    return IoStatus::ok;
}

IoStatus writeFile(FileHandle handle, std::string_view bytes) {
    return windows::writeAll(bytes, [&](const char* next, DWORD request, DWORD& written) {
        return ::WriteFile(native(handle), next, request, &written, nullptr);
    });
}

std::int64_t writePosition(FileHandle handle) {
    if (::GetFileType(native(handle)) != FILE_TYPE_DISK) {
        return -1;
    }
    LARGE_INTEGER none{};
    LARGE_INTEGER at{};
    if (::SetFilePointerEx(native(handle), none, &at, FILE_CURRENT) == 0) {
        return -1;
    }
    return static_cast<std::int64_t>(at.QuadPart);
}

IoStatus closeFile(FileHandle handle) {
    if (::CloseHandle(native(handle)) == 0) {
        return windows::writeFailure(::GetLastError());
    }
    return IoStatus::ok;
}

} // namespace pelvor::platform
