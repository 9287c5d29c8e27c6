#include "report/screen.hpp"

#include <algorithm>
#include <array>
#include <cstring>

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

// The advance before a record: at most six bytes, kept in a block of eight so that it is copied
// whole in one move, however long it is.
struct Advance {
    std::array<char, 8> bytes;
    std::size_t length;
};

constexpr Advance advance(std::string_view text) {
    Advance a{{}, text.size()};
    std::copy(text.begin(), text.end(), a.bytes.begin());
    return a;
}

constexpr Advance formFeed = advance("\r\n\f\b \r");
constexpr Advance carriageReturn = advance("\r");
constexpr Advance twoLines = advance("\r\n\r\n");
constexpr Advance oneLine = advance("\r\n");
constexpr Advance none = advance("");

const Advance& advanceFor(char control) {
    switch (control) {
    case '1':
        return formFeed;
    case '+':
        return carriageReturn;
    case '0':
        return screen.written ? twoLines : oneLine;
    default:
        return screen.written ? oneLine : none;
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
    std::array<char, 8 + screenRecordSize> out;
    const Advance& advance = advanceFor(record[0]);
    const std::size_t piece = std::min(record.size(), screenRecordSize) - 1;
    std::memcpy(out.data(), advance.bytes.data(), advance.bytes.size());
    std::memcpy(out.data() + advance.length, record.data() + 1, piece);
    const std::size_t length = advance.length + piece;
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
