#include "program/reply_reader.hpp"

#include <algorithm>
#include <array>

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

// A device that is no terminal is read once with the reply buffer's own request; it may never
// deliver a line end, and nothing of it is left to anyone.
std::size_t readDeviceReply(std::span<char, replyCapacity> buffer) {
    const long got = platform::readStandardInput(buffer);
    // A device at its end or failing gives an empty reply, never a report.
    return got <= 0 ? 0 : deviceReplyLength({buffer.data(), static_cast<std::size_t>(got)});
}

// A terminal in line mode is read once with room for the longest line it keeps: the whole line
// comes, and its first characters are the reply.
std::array<char, platform::terminalLineSize> terminalLine;

std::size_t readTerminalReply(std::span<char, replyCapacity> buffer) {
    const long got = platform::readTerminalLine(terminalLine);
    if (got <= 0) {
        return 0;
    }
    const std::size_t count =
        deviceReplyLength({terminalLine.data(), static_cast<std::size_t>(got)});
    std::copy_n(terminalLine.data(), count, buffer.data());
    return count;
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
        return readDeviceReply(buffer);
    case InputKind::lineTerminal:
        return readTerminalReply(buffer);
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
