#pragma once
// The write loop every handle shares: short writes are continued until every byte is written or
// the device fails.

#include <string_view>
#include <windows.h>

#include "platform/windows/error_status.hpp"

namespace pelvor::platform::windows {

// Every byte, in one request where the device takes it all. writeOnce(bytes, size, written) is
// the one write request of the handle (WriteFile, or the standard handle's write on its channel)
// and returns its BOOL, the system's last error telling a failure.
template <typename WriteOnce> IoStatus writeAll(std::string_view bytes, WriteOnce writeOnce) {
    const char* next = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // One request takes at most what a DWORD counts; the program's writes are far shorter.
        const DWORD request = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (writeOnce(next, request, written) == 0) {
            return writeFailure(::GetLastError());
        }
        if (written == 0) {
            return IoStatus::diskFull; // the device took nothing
        }
        next += written;
        left -= written;
    }
    return IoStatus::ok;
}

} // namespace pelvor::platform::windows
