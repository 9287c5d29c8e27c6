// The pause's reply from a file or a pipe, fed arbitrary bytes in arbitrary read-sized chunks, and
// the reply from one device read, each against a small model of what the input means.
//
// Input layout (FuzzedDataProvider: numbers are taken from the back, bytes from the front):
//   from the back: whether the reply buffer has another size than 128, that size (0 to 160), the
//   read that fails (0: none), then one size per read (1 to 132);
//   from the front: the bytes each read delivers, in order. The input ends when they run out.
//
// Checked: the reader asks only for reads into its own 132-byte buffer, never stores more than
// the reply holds, makes no read once the input has ended, and returns the model's lines, then the
// end of the input or the failed read, and the end again on every later call. The reply buffer and
// each read's bytes are heap blocks of their exact size, so a read or write past either one stops
// the run under AddressSanitizer.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/shown_bytes.hpp"
#include "program/reply_lines.hpp"

namespace {

using pelvor::program::consoleBufferSize;
using pelvor::program::ConsoleInput;
using pelvor::program::deviceReplyLength;
using pelvor::program::deviceReplyLimit;
using pelvor::program::endOfText;
using pelvor::program::LineRead;
using pelvor::program::LineStatus;

[[noreturn]] void mismatch(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "reply reader mismatch: %s %s\n", what, detail.c_str());
    std::abort();
}

// A read that marks the end of the input: its third byte from the end is Ctrl-Z (a line of its
// own ended by CR LF), or its last two are Ctrl-Z and LF.
bool endsInput(const std::string& read) {
    const std::size_t n = read.size();
    return (n >= 3 && read[n - 3] == endOfText) ||
           (n >= 2 && read[n - 2] == endOfText && read[n - 1] == '\n');
}

struct Chunks {
    std::vector<std::string> reads;
    std::size_t failing = 0; // 1-based index of the read that fails; 0 when none does
};

// The source behind the reader: delivers the chunks in order, the failure where it is due, and
// 0 once the chunks are used up.
struct Source {
    const Chunks* chunks = nullptr;
    const ConsoleInput* reader = nullptr;
    std::size_t requests = 0;
    bool endDelivered = false; // a read returned 0, or delivered a chunk that ends the input

    static long read(void* self, std::span<char> into) {
        auto& source = *static_cast<Source*>(self);
        const auto* first = reinterpret_cast<const char*>(source.reader);
        const char* last = first + sizeof(ConsoleInput);
        if (into.data() < first || into.data() + into.size() > last) {
            mismatch("a read into memory outside the reader's own buffer");
        }
        if (into.size() != consoleBufferSize) {
            mismatch("a read request not of the whole console buffer:",
                     std::to_string(into.size()));
        }
        if (source.endDelivered) {
            mismatch("a read after the input had ended");
        }
        const std::size_t index = ++source.requests;
        if (index == source.chunks->failing) {
            return -1;
        }
        if (index > source.chunks->reads.size()) {
            source.endDelivered = true;
            return 0;
        }
        const std::string& chunk = source.chunks->reads[index - 1];
        // A block of exactly the chunk's size, so nothing can be taken from beyond it.
        const std::unique_ptr<char[]> delivered(new char[chunk.size()]);
        std::memcpy(delivered.get(), chunk.data(), chunk.size());
        std::memcpy(into.data(), delivered.get(), chunk.size());
        source.endDelivered = endsInput(chunk);
        return static_cast<long>(chunk.size());
    }
};

struct Expected {
    std::vector<std::string> lines; // whole lines, not cut to the reply's size
    LineStatus last = LineStatus::endOfInput;
    bool endsAtAnInputMark = false; // the reads ended at a chunk that ends the input
};

// The meaning of the reads: the text they deliver (Ctrl-Z and NUL at the very end of a read are
// no part of it) up to the end, split into lines at CR, LF or CR LF. A last line without a line
// end counts when the input ends, and is lost when a read fails before its line end.
Expected model(const Chunks& chunks) {
    Expected expected;
    std::string text;
    bool failed = false;
    for (std::size_t i = 0; i < chunks.reads.size() && !failed; ++i) {
        if (i + 1 == chunks.failing) {
            failed = true;
            break;
        }
        const std::string& read = chunks.reads[i];
        if (endsInput(read)) {
            expected.endsAtAnInputMark = true;
            break;
        }
        std::size_t n = read.size();
        while (n > 0 && (read[n - 1] == endOfText || read[n - 1] == '\0')) {
            --n;
        }
        text.append(read, 0, n);
    }
    if (!expected.endsAtAnInputMark && chunks.failing == chunks.reads.size() + 1) {
        failed = true;
    }

    std::string line;
    bool started = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            expected.lines.push_back(line);
            line.clear();
            started = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        line += c;
        started = true;
    }
    if (failed) {
        expected.last = LineStatus::readFailed;
    } else if (started) {
        expected.lines.push_back(line);
    }
    return expected;
}

void checkLines(const Chunks& chunks, std::size_t replySize) {
    const Expected expected = model(chunks);
    Source source;
    source.chunks = &chunks;
    auto reader = std::make_unique<ConsoleInput>(&Source::read, &source);
    source.reader = reader.get();
    const std::unique_ptr<char[]> reply(new char[replySize]);

    for (const std::string& line : expected.lines) {
        const LineRead got = reader->readLine(std::span<char>(reply.get(), replySize));
        if (got.status != LineStatus::line) {
            mismatch("no line where one was due:", shown(line));
        }
        const std::string_view want = std::string_view(line).substr(0, replySize);
        if (got.count != want.size() || std::memcmp(reply.get(), want.data(), want.size()) != 0) {
            mismatch("a line differs:",
                     shown(std::string_view(reply.get(), std::min(got.count, replySize))) +
                         " instead of " + shown(want));
        }
    }
    const LineRead last = reader->readLine(std::span<char>(reply.get(), replySize));
    if (last.status != expected.last || last.count != 0) {
        mismatch(expected.last == LineStatus::readFailed ? "no failed read at its place"
                                                         : "no end of input after the last line");
    }
    if (expected.last == LineStatus::endOfInput) {
        // The end stays: later calls make no read and give the end again.
        for (int again = 0; again < 2; ++again) {
            if (reader->readLine(std::span<char>(reply.get(), replySize)).status !=
                LineStatus::endOfInput) {
                mismatch("the end of input did not last");
            }
        }
    }
}

// One read from a character device or a terminal in line mode: the line without its LF or CR LF,
// at most 126 characters, whatever the read's size.
void checkDeviceReply(std::string_view bytes) {
    constexpr std::size_t terminalLineSize = 4096;
    const std::size_t size = std::min(bytes.size(), terminalLineSize);
    const std::unique_ptr<char[]> delivered(new char[size]);
    std::memcpy(delivered.get(), bytes.data(), size);
    const std::size_t length = deviceReplyLength(std::string_view(delivered.get(), size));

    std::size_t n = size;
    if (n > 0 && delivered[n - 1] == '\n') {
        --n;
        if (n > 0 && delivered[n - 1] == '\r') {
            --n;
        }
    }
    if (length != std::min(n, deviceReplyLimit)) {
        mismatch("device reply of", shown(std::string_view(delivered.get(), size)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const bool otherReplySize = input.ConsumeBool();
    const std::size_t replySize =
        otherReplySize ? input.ConsumeIntegralInRange<std::size_t>(0, 160) : 128;
    Chunks chunks;
    chunks.failing = input.ConsumeIntegralInRange<std::size_t>(0, 255);

    // The reads: sizes from the back, bytes from the front, until the bytes run out.
    while (input.remaining_bytes() > 0) {
        const auto n = input.ConsumeIntegralInRange<std::size_t>(1, consoleBufferSize);
        std::string read = input.ConsumeBytesAsString(n);
        if (read.empty()) {
            break; // the last bytes went into the size: no read delivers nothing
        }
        chunks.reads.push_back(std::move(read));
    }
    checkLines(chunks, replySize);

    std::string delivered;
    for (const std::string& read : chunks.reads) {
        delivered += read;
    }
    checkDeviceReply(delivered);
    return 0;
}
