#include "program/reply_reader.hpp"

#include "platform/console.hpp"
#include "program/console_input.hpp"
#include "report/screen.hpp"
#include "runtime/io_error.hpp"

namespace pelvor::program {

namespace {

long readFromStandardInput(void*, std::span<char> into) {
    return platform::readStandardInput(into);
}

ConsoleInput consoleInput{readFromStandardInput, nullptr};

static_assert(deviceReadSize == replyCapacity);

std::size_t readDeviceReply(std::span<char, replyCapacity> buffer) {
    const long got = platform::readStandardInput(buffer);
    if (got <= 0) {
        return 0; // a device at its end or failing gives an empty reply, never a report
    }
    const DeviceReply reply =
        deviceReply(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    // Only a terminal is drained: the rest of a long line would otherwise reach whoever reads the
    // terminal next, the shell included. Other devices may never deliver a line end.
    if (reply.lineUnfinished && platform::standardInputIsTerminal()) {
        platform::discardTerminalLine();
    }
    return reply.count;
}

} // namespace

std::size_t readReply(std::span<char, replyCapacity> buffer) {
    if (platform::standardInputIsCharacterDevice()) {
        return readDeviceReply(buffer);
    }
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

} // namespace pelvor::program
