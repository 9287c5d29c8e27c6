#include "program/reply_reader.hpp"

#include "platform/console.hpp"
#include "program/reply_lines.hpp"
#include "report/screen.hpp"
#include "runtime/io_error.hpp"

namespace pelvor::program {

namespace {

using platform::InputKind;

long readFromStandardInput(void*, std::span<char> into) {
    return platform::readStandardInput(into);
}

ConsoleInput consoleInput{readFromStandardInput, nullptr};

std::size_t readDeviceReply(std::span<char, replyCapacity> buffer, InputKind kind) {
    const long got = platform::readStandardInput(buffer);
    if (got <= 0) {
        return 0; // a device at its end or failing gives an empty reply, never a report
    }
    const DeviceReply reply =
        deviceReply(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    // Only a terminal in line mode is drained: the rest of a long line would otherwise reach
    // whoever reads the terminal next, the shell included. Other devices may never deliver a line
    // end; a terminal in character mode is read to its line end by typedReply.
    if (reply.lineUnfinished && kind == InputKind::lineTerminal) {
        platform::discardTerminalLine(buffer[static_cast<std::size_t>(got) - 1]);
    }
    return reply.count;
}

std::size_t readLineReply(std::span<char, replyCapacity> buffer) {
    const LineRead line = consoleInput.readLine(buffer);
    switch (line.status) {
    case LineStatus::line:
        break;
    case LineStatus::endOfInput:
        runtime::reportIoError(runtime::IoError::endOfInput, report::consoleName);
    case LineStatus::readFailed:
        runtime::reportIoError(runtime::IoError::readFailed, report::consoleName);
    }
    return line.count;
}

} // namespace

std::size_t readReply(std::span<char, replyCapacity> buffer) {
    const InputKind kind = platform::standardInputKind();
    switch (kind) {
    case InputKind::device:
    case InputKind::lineTerminal:
        return readDeviceReply(buffer, kind);
    case InputKind::characterTerminal:
        return typedReply(readFromStandardInput, nullptr, buffer);
    case InputKind::file: {
        // The program reads nothing more after its reply: what the console buffer read ahead goes
        // back to the file now, so that the pause's command and whatever runs after the program
        // find the input just after the reply line, as after a program that read it line by line.
        const std::size_t count = readLineReply(buffer);
        platform::unreadStandardInput(consoleInput.readAhead());
        return count;
    }
    case InputKind::stream:
        break;
    }
    return readLineReply(buffer);
}

} // namespace pelvor::program
