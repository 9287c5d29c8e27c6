#include "report/screen.hpp"

#include <algorithm>
#include <array>

#include "platform/console.hpp"
#include "runtime/io_error.hpp"
#include "runtime/termination_signals.hpp"

namespace pelvor::report {

namespace {

constexpr std::size_t screenRecordSize = 132;

struct Screen {
    bool written = false;
    // After a failed write the screen takes no further bytes, so the end of the run does not
    // report the same dead device again.
    bool failed = false;
};
Screen screen;

std::string_view advanceFor(char control) {
    switch (control) {
    case '1':
        return "\r\n\f\b \r";
    case '+':
        return "\r";
    case '0':
        return screen.written ? std::string_view("\r\n\r\n") : std::string_view("\r\n");
    default:
        return screen.written ? std::string_view("\r\n") : std::string_view();
    }
}

void put(std::string_view bytes) {
    if (screen.failed) {
        return;
    }
    const platform::IoStatus status = platform::writeStandardOutput(bytes);
    if (status == platform::IoStatus::ok) {
        return;
    }
    screen.failed = true;
    // An end that a termination signal started ends by that signal. A screen that fails then (a
    // terminal hung up, a pipe given up as full) is why the signal came, not an error of the run.
    if (runtime::terminationSignalTaken() != 0) {
        return;
    }
    runtime::reportIoFailure(runtime::IoOperation::write, status, consoleName);
}

} // namespace

void writeScreenRecord(std::string_view record) {
    if (record.empty()) {
        record = " ";
    }
    // The advance and the first piece go out in one request. Only the bytes copied in are sent,
    // so the buffer is not cleared first.
    std::array<char, 6 + screenRecordSize> out;
    const std::string_view advance = advanceFor(record[0]);
    const std::string_view piece(record.data() + 1, std::min(record.size(), screenRecordSize) - 1);
    const auto end = std::copy(piece.begin(), piece.end(),
                               std::copy(advance.begin(), advance.end(), out.begin()));
    const auto length = static_cast<std::size_t>(end - out.begin());
    // The line is open from the moment its write begins: a signal that ends the run while the
    // write waits has the line ended.
    screen.written = true;
    put(std::string_view(out.data(), length));
    for (std::size_t at = screenRecordSize; at < record.size(); at += screenRecordSize) {
        put(std::string_view(record.data() + at, std::min(screenRecordSize, record.size() - at)));
    }
}

void writeScreenText(std::string_view bytes) {
    put(bytes);
}

void finishScreenLine() {
    if (screen.written) {
        put("\r\n");
    }
}

} // namespace pelvor::report
