/*
 * Turns a failed input/output operation into an error number, a short text on standard error and
 * the end of the run with status 1. The platform status and the kind of operation select the
 * number, the number selects the message, and the shared currentStatement selects the wording
 * around it. That statement must therefore be set before the call that may fail.
 */
#include "runtime/io_error.hpp"

#include <array>

#include "platform/console.hpp"
#include "runtime/current_statement.hpp"
#include "runtime/end_program.hpp"
#include "runtime/report_builder.hpp"

namespace pelvor::runtime {

namespace {

std::string_view messageText(IoError code) {
    switch (code) {
    case IoError::invalidRequest:
        return "invalid file request";
    case IoError::accessDenied:
    case IoError::writeAccessDenied:
        return "access denied";
    case IoError::alreadyExists:
        return "file already exists";
    case IoError::fileNotFound:
        return "file not found";
    case IoError::noHandle:
        return "too many open files";
    case IoError::diskFull:
        return "disk full";
    case IoError::writeFailed:
        return "write failed";
    case IoError::readFailed:
        return "read failed";
    case IoError::endOfInput:
        return "end of file encountered";
    case IoError::noMemory:
        return "out of memory";
    }
    // Only a value that is no enumerator gets here; the empty result lets formatIoErrorReport
    // leave out the dash after a unit name.
    return {};
}

std::string_view statementWord(Statement statement) {
    switch (statement) {
    case Statement::close:
        return ": CLOSE(";
    case Statement::write:
        return ": WRITE(";
    case Statement::open:
        return ": OPEN(";
    case Statement::none:
        break;
    }
    // With no statement begun there is no unit to name, so the message follows the number
    // directly: F6422, then "- disk full" on the next line.
    return "\r\n- ";
}

} // namespace

std::string_view formatIoErrorReport(IoError code, std::string_view unitName, std::span<char> out) {
    const std::string_view message = messageText(code);
    ReportBuilder report(out);
    report.put("\r\nrun-time error F");
    report.putDigits<4>(static_cast<unsigned>(code));
    report.put(statementWord(currentStatement));
    // A refused write to the screen gives "run-time error F6421: WRITE(CON)" and, on the next
    // line, "- access denied".
    if (currentStatement != Statement::none) {
        report.put(unitName);
        report.put(message.empty() ? ")\r\n" : ")\r\n- ");
    }
    report.put(message);
    report.put("\r\n");
    return report.text();
}

IoError ioErrorFor(IoOperation operation, platform::IoStatus status) {
    using platform::IoStatus;
    struct Row {
        IoStatus status;
        IoError atOpen;
        IoError atWrite;
    };
    // Apart from accessDenied and diskFull, each status listed becomes writeFailed at a write; the
    // finer causes are told apart only at an open.
    static constexpr std::array<Row, 8> table{{
        {IoStatus::invalidRequest, IoError::invalidRequest, IoError::writeFailed},
        {IoStatus::accessDenied, IoError::accessDenied, IoError::writeAccessDenied},
        {IoStatus::alreadyExists, IoError::alreadyExists, IoError::writeFailed},
        {IoStatus::notFound, IoError::fileNotFound, IoError::writeFailed},
        {IoStatus::noHandle, IoError::noHandle, IoError::writeFailed},
        {IoStatus::diskFull, IoError::diskFull, IoError::diskFull},
        {IoStatus::noMemory, IoError::noMemory, IoError::writeFailed},
        {IoStatus::failed, IoError::invalidRequest, IoError::writeFailed},
    }};
    for (const Row& row : table) {
        if (row.status == status) {
            return operation == IoOperation::open ? row.atOpen : row.atWrite;
        }
    }
    return operation == IoOperation::open ? IoError::invalidRequest : IoError::writeFailed;
}

void reportIoFailure(IoOperation operation, platform::IoStatus status, std::string_view unitName) {
    reportIoError(ioErrorFor(operation, status), unitName);
}

void reportIoError(IoError code, std::string_view unitName) {
    // Room for any unit name the program uses; a longer one would be cut, never overrun.
    std::array<char, 256> bytes;
    // Written before endProgram, because the end routines may fail in turn and report an error of
    // their own.
    platform::writeStandardError(formatIoErrorReport(code, unitName, bytes));
    endProgram(1);
}

} // namespace pelvor::runtime
