#include "report/report_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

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
};
ReportUnit unit;

[[noreturn]] void failOpen(IoStatus status) {
    IoError code = IoError::invalidRequest;
    switch (status) {
    case IoStatus::accessDenied:
        code = IoError::accessDenied;
        break;
    case IoStatus::noHandle:
        code = IoError::noHandle;
        break;
    case IoStatus::notFound:
        code = IoError::fileNotFound;
        break;
    case IoStatus::alreadyExists:
        code = IoError::alreadyExists;
        break;
    case IoStatus::noMemory:
        code = IoError::noMemory;
        break;
    case IoStatus::diskFull:
        code = IoError::diskFull;
        break;
    default:
        break;
    }
    runtime::reportIoError(code, reportFileName);
}

[[noreturn]] void failWrite(IoStatus status) {
    runtime::reportWriteFailure(status, reportFileName);
}

void writeOut(std::size_t count) {
    // The bytes count as dropped from the moment their write is attempted: after a failure, the
    // close at the end of the run writes nothing more.
    unit.used = 0;
    const IoStatus status =
        platform::writeFile(unit.handle, std::string_view(unit.buffer.data(), count));
    if (status != IoStatus::ok) {
        failWrite(status);
    }
}

void store(std::string_view bytes) {
    while (!bytes.empty()) {
        if (unit.used == unit.buffer.size()) {
            writeOut(unit.used);
        }
        const std::size_t n = std::min(bytes.size(), unit.buffer.size() - unit.used);
        std::copy_n(bytes.data(), n, unit.buffer.data() + unit.used);
        unit.used += n;
        bytes.remove_prefix(n);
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

} // namespace

void openReportFile() {
    runtime::currentStatement = runtime::Statement::open;
    runtime::SignalHold hold;
    unit = ReportUnit{};
    platform::FileKind kind = platform::fileKind(reportFileName);
    if (kind == platform::FileKind::missing) {
        const IoStatus created = platform::createFile(reportFileName, unit.handle);
        if (created == IoStatus::ok) {
            unit.state = UnitState::openForWriting; // nothing old to discard
            return;
        }
        if (created != IoStatus::alreadyExists) {
            failOpen(created);
        }
        kind = platform::fileKind(reportFileName); // what appeared meanwhile, or a dangling link
    }
    const IoStatus status = openExisting(kind);
    if (status != IoStatus::ok) {
        failOpen(status);
    }
    unit.state = UnitState::open;
}

void beginReportStatement() {
    if (unit.state != UnitState::open) {
        return;
    }
    runtime::SignalHold hold;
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
    runtime::SignalHold hold;
    // A record and its CR LF mostly fit in what is left of the buffer: then they go in with one
    // copy and two bytes, and the buffer is written out, as ever, only when a byte finds it full.
    const std::size_t room = unit.buffer.size() - unit.used;
    if (record.size() + 2 <= room) {
        char* const at = unit.buffer.data() + unit.used;
        std::copy_n(record.data(), record.size(), at);
        at[record.size()] = '\r';
        at[record.size() + 1] = '\n';
        unit.used += record.size() + 2;
        return;
    }
    store(record);
    store("\r\n");
}

void closeReportFile() {
    runtime::currentStatement = runtime::Statement::close;
    if (unit.state == UnitState::closed) {
        return;
    }
    runtime::SignalHold hold;
    if (unit.state == UnitState::openForWriting && unit.used > 0) {
        writeOut(unit.used);
    }
    const platform::FileHandle handle = unit.handle;
    unit.state = UnitState::closed;
    unit.handle = platform::noFile;
    const IoStatus status = platform::closeFile(handle);
    if (status != IoStatus::ok) {
        failWrite(status);
    }
}

} // namespace pelvor::report
