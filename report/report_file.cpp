#include "report/report_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/file.hpp"
#include "runtime/current_statement.hpp"
#include "runtime/io_error.hpp"
#include "runtime/termination_signals.hpp"

namespace pelvor::report {

namespace {

using platform::FileAccess;
using platform::IoStatus;
using runtime::IoError;

enum class UnitState { closed, open, openForWriting };

struct ReportUnit {
    UnitState state = UnitState::closed;
    platform::FileHandle handle = platform::noFile;
    bool readOnly = false;
    std::array<char, reportBufferSize> buffer{};
    std::size_t used = 0;
    // What is not yet in the buffer of the record being stored and of its CR LF, while a full
    // buffer goes out in the middle of the record: an end that a signal starts during that write
    // stores it before the last write, so the record reaches the file whole.
    std::string_view restOfRecord;
    std::string_view restOfLineEnd;
    // The block whose write has begun and not yet returned, and the bytes the file held before
    // it: an end that a signal starts during that write finishes the block from where it stands.
    std::string_view blockInFlight;
    std::int64_t bytesWritten = 0;
};
ReportUnit unit;

[[noreturn]] void failOpen(IoStatus status) {
    runtime::reportIoFailure(runtime::IoOperation::open, status, reportFileName);
}

[[noreturn]] void failWrite(IoStatus status) {
    runtime::reportIoFailure(runtime::IoOperation::write, status, reportFileName);
}

// A block's write failed: what the record being stored still had to give goes with the block.
[[noreturn]] void failBlock(IoStatus status) {
    {
        runtime::SignalHold hold;
        unit.restOfRecord = {};
        unit.restOfLineEnd = {};
    }
    failWrite(status);
}

void writeOut() {
    // The bytes count as dropped from the moment their write is attempted: after a failure, the
    // close at the end of the run writes nothing more, and an end that a signal starts while the
    // write waits does not write them again, but only what of them has not landed.
    std::string_view block;
    {
        runtime::SignalHold hold;
        block = std::string_view(unit.buffer.data(), unit.used);
        unit.blockInFlight = block;
        unit.used = 0;
    }
    const IoStatus status = platform::writeFile(unit.handle, block);
    {
        runtime::SignalHold hold;
        unit.blockInFlight = {};
        unit.bytesWritten += static_cast<std::int64_t>(block.size());
    }
    if (status != IoStatus::ok) {
        failBlock(status);
    }
}

// In an end that a signal started while a block was being written: a file on a disk tells how
// much of the block is in it, and the rest follows, so the signal neither loses the block nor
// writes it twice. Anything else took the block whole or not at all (a FIFO's block is one
// write of less than its capacity) and cannot tell: the block counts as written.
void finishBlockInFlight() {
    std::string_view block = unit.blockInFlight;
    unit.blockInFlight = {};
    const std::int64_t at = platform::writePosition(unit.handle);
    const std::int64_t landed = at - unit.bytesWritten;
    if (at < 0 || landed < 0 || landed >= static_cast<std::int64_t>(block.size())) {
        return;
    }
    block.remove_prefix(static_cast<std::size_t>(landed));
    unit.bytesWritten = at + static_cast<std::int64_t>(block.size());
    const IoStatus status = platform::writeFile(unit.handle, block);
    if (status != IoStatus::ok) {
        failBlock(status);
    }
}

// Moves as much of bytes as there is room for into the buffer.
void fill(std::string_view& bytes) {
    const std::size_t n = std::min(bytes.size(), unit.buffer.size() - unit.used);
    std::copy_n(bytes.data(), n, unit.buffer.data() + unit.used);
    unit.used += n;
    bytes.remove_prefix(n);
}

// Stores the rest of the record and its CR LF, writing the buffer out whenever a byte finds it
// full. The buffer's writes are made outside the holds: a signal may end the run while they wait.
void storeRest() {
    for (;;) {
        {
            runtime::SignalHold hold;
            fill(unit.restOfRecord);
            fill(unit.restOfLineEnd);
            if (unit.restOfRecord.empty() && unit.restOfLineEnd.empty()) {
                return;
            }
        }
        writeOut();
    }
}

IoStatus openExisting(platform::FileKind kind) {
    // Opened for reading too, a FIFO would have the program for its reader: with no one else
    // there, the table would go in and vanish. For writing only, it has a reader or fails.
    if (kind == platform::FileKind::fifo) {
        return platform::openFile(reportFileName, FileAccess::writeOnly, unit.handle);
    }
    IoStatus status = platform::openFile(reportFileName, FileAccess::readWrite, unit.handle);
    if (status == IoStatus::accessDenied) {
        status = platform::openFile(reportFileName, FileAccess::readOnly, unit.handle);
        unit.readOnly = status == IoStatus::ok;
        if (status == IoStatus::accessDenied) {
            status = platform::openFile(reportFileName, FileAccess::writeOnly, unit.handle);
        }
    }
    return status;
}

// The file is held for the run from its open on, before anything of it is cut or written: a run
// that finds it held by another ends here, at the open, and leaves the other's file whole.
void failUnlessHeld(IoStatus status) {
    if (status != IoStatus::ok) {
        (void)platform::closeFile(unit.handle);
        unit.handle = platform::noFile;
        failOpen(status);
    }
}

} // namespace

void openReportFile() {
    runtime::currentStatement = runtime::Statement::open;
    {
        // In memory only: a signal that arrives during the opens below ends the run at once.
        runtime::SignalHold hold;
        unit = ReportUnit{};
    }
    // Created when missing; only a file that exists (or a link that leads nowhere) needs to be
    // looked at before it is opened.
    const IoStatus created = platform::createFile(reportFileName, unit.handle);
    if (created == IoStatus::ok) {
        failUnlessHeld(platform::holdCreatedFile(unit.handle));
        unit.state = UnitState::openForWriting; // nothing old to discard
        return;
    }
    if (created != IoStatus::alreadyExists) {
        failOpen(created);
    }
    const IoStatus status = openExisting(platform::fileKind(reportFileName));
    if (status != IoStatus::ok) {
        failOpen(status);
    }
    failUnlessHeld(platform::holdFile(unit.handle));
    unit.state = UnitState::open;
}

void beginReportStatement() {
    if (unit.state != UnitState::open) {
        return;
    }
    // A file that could only be opened for reading cannot be cut: the kernel would only say the
    // request is invalid, but the reason is that write access was denied.
    if (unit.readOnly) {
        runtime::reportIoError(IoError::writeAccessDenied, reportFileName);
    }
    const IoStatus status = platform::truncateFile(unit.handle);
    if (status != IoStatus::ok) {
        failWrite(status);
    }
    unit.state = UnitState::openForWriting;
}

void storeReportRecord(std::string_view record) {
    {
        runtime::SignalHold hold;
        // A record and its CR LF mostly fit in what is left of the buffer: then they go in with
        // one copy and two bytes, and the buffer is written out, as ever, only when a byte finds
        // it full.
        const std::size_t room = unit.buffer.size() - unit.used;
        if (record.size() + 2 <= room) {
            char* const at = unit.buffer.data() + unit.used;
            std::copy_n(record.data(), record.size(), at);
            at[record.size()] = '\r';
            at[record.size() + 1] = '\n';
            unit.used += record.size() + 2;
            return;
        }
        unit.restOfRecord = record;
        unit.restOfLineEnd = "\r\n";
    }
    storeRest();
}

void closeReportFile() {
    runtime::currentStatement = runtime::Statement::close;
    if (unit.state == UnitState::closed) {
        return;
    }
    if (unit.state == UnitState::openForWriting) {
        if (!unit.blockInFlight.empty()) {
            finishBlockInFlight();
        }
        storeRest();
        if (unit.used > 0) {
            writeOut();
        }
    }
    platform::FileHandle handle = platform::noFile;
    {
        runtime::SignalHold hold;
        handle = unit.handle;
        unit.state = UnitState::closed;
        unit.handle = platform::noFile;
    }
    const IoStatus status = platform::closeFile(handle);
    if (status != IoStatus::ok) {
        failWrite(status);
    }
}

} // namespace pelvor::report
