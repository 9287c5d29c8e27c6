// The reply's line logic: lines from a file or a pipe through the console buffer, fed in read-sized
// chunks exactly as a descriptor would deliver them, and the reply from one device read.

#include "program/reply_lines.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pelvor::program {
namespace {

using namespace std::string_literals;

// What one read request returns: bytes (at most as many as were asked for; the rest stays for
// the next request, as in a pipe), or a failure.
struct Read {
    std::optional<std::string> bytes;
};
const Read failure{std::nullopt};

struct ScriptedSource {
    std::vector<Read> reads;
    std::size_t next = 0;
    std::size_t requests = 0;
    std::size_t largestRequest = 0;

    static long read(void* self, std::span<char> into) {
        auto& source = *static_cast<ScriptedSource*>(self);
        ++source.requests;
        source.largestRequest = std::max(source.largestRequest, into.size());
        if (source.next == source.reads.size()) {
            return 0;
        }
        Read& read = source.reads[source.next];
        if (!read.bytes) {
            ++source.next;
            return -1;
        }
        const std::size_t n = std::min(into.size(), read.bytes->size());
        std::memcpy(into.data(), read.bytes->data(), n);
        read.bytes->erase(0, n);
        if (read.bytes->empty()) {
            ++source.next;
        }
        return static_cast<long>(n);
    }
};

// One line as the reader gives it; text is meaningful for a line only.
struct Line {
    LineStatus status;
    std::string text;
    bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& line) {
    switch (line.status) {
    case LineStatus::line:
        return out << "line \"" << line.text << "\" (" << line.text.size() << " chars)";
    case LineStatus::endOfInput:
        return out << "end of input";
    case LineStatus::readFailed:
        return out << "read failed";
    }
    return out;
}
const Line ended{LineStatus::endOfInput, ""};
const Line failed{LineStatus::readFailed, ""};
Line line(std::string text) {
    return {LineStatus::line, std::move(text)};
}

std::vector<Line> readLines(ConsoleInput& input, std::size_t count) {
    std::vector<Line> lines;
    std::array<char, 128> reply{};
    for (std::size_t i = 0; i < count; ++i) {
        const LineRead got = input.readLine(reply);
        EXPECT_LE(got.count, reply.size());
        lines.push_back({got.status, std::string(reply.data(), got.count)});
    }
    return lines;
}

struct Case {
    const char* name;
    std::vector<Read> reads;
    std::vector<Line> expected;
};

const std::string c128(128, 'c');
const std::string c200 = std::string(128, 'a') + std::string(72, 'b');

const std::vector<Case> cases = {
    // Line ends.
    {"empty input", {}, {ended, ended}},
    {"CR LF", {{"\r\n"}}, {line(""), ended}},
    {"a line with CR LF", {{"dir\r\n"}}, {line("dir"), ended}},
    {"a line with LF", {{"dir\n"}}, {line("dir"), ended}},
    {"a line with CR alone", {{"dir\rls\r"}}, {line("dir"), line("ls"), ended}},
    {"the LF after a CR is that line's", {{"a\r\n\nb\n"}}, {line("a"), line(""), line("b")}},
    {"an LF is no part of the line before", {{"a\n\r\nb"}}, {line("a"), line(""), line("b")}},
    {"a last line without a line end", {{"a\r\nlast"}}, {line("a"), line("last"), ended}},
    {"a CR LF split between two reads", {{"a\r"}, {"\nb\r\n"}}, {line("a"), line("b"), ended}},
    {"a line over several reads", {{"ec"}, {"ho"}, {" hi\n"}}, {line("echo hi"), ended}},
    {"blanks and tabs are characters", {{"  \t \r\n"}}, {line("  \t "), ended}},
    {"a NUL inside a read is a character", {{"a\0b\n"s}}, {line("a\0b"s), ended}},

    // Length.
    {"128 characters", {{c128 + "\r\nnext\r\n"}}, {line(c128), line("next")}},
    {"200 characters keep their first 128",
     {{c200 + "\r\nnext\r\n"}},
     {line(c200.substr(0, 128)), line("next"), ended}},
    {"a 300-character last line", {{std::string(300, 'x')}}, {line(std::string(128, 'x')), ended}},

    // Ctrl-Z and NUL at the end of what one read delivers.
    {"a Ctrl-Z line ends the input", {{"\x1A\r\n"}}, {ended, ended}},
    {"a Ctrl-Z line with an LF ends the input", {{"\x1A\n"}}, {ended}},
    {"a Ctrl-Z line takes the rest of its read with it", {{"dir\r\n\x1A\r\n"}}, {ended}},
    {"a Ctrl-Z line in a read of its own", {{"dir\r\n"}, {"\x1A\r\n"}}, {line("dir"), ended}},
    {"the input stays ended", {{"\x1A\r\n"}, {"dir\r\n"}}, {ended, ended}},
    {"a line cut short by a Ctrl-Z line counts", {{"di"}, {"\x1A\r\n"}}, {line("di"), ended}},
    {"a trailing Ctrl-Z is not input", {{"dir\r\n\x1A"}}, {line("dir"), ended}},
    {"trailing Ctrl-Z and NUL are not input", {{"dir\x1A\0\x1A\0"s}}, {line("dir"), ended}},
    {"a read of fillers alone gives nothing", {{"\x1A"}, {"\0\0"s}, {"ok\n"}}, {line("ok")}},
    {"a Ctrl-Z in the middle is a character",
     {{"a\x1A"
       "bcd\n"}},
     {line("a\x1A"
           "bcd")}},
    {"a Ctrl-Z before a CR alone is a character", {{"\x1A\r"}}, {line("\x1A"), ended}},

    // Failures.
    {"a failed read", {failure}, {failed}},
    {"a failed read in the middle of a line", {{"di"}, failure, {"r\n"}}, {failed, line("r")}},
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ConsoleLines : public testing::TestWithParam<Case> {};

TEST_P(ConsoleLines, ReadsLinesAsSpecified) {
    ScriptedSource source{GetParam().reads};
    ConsoleInput input(ScriptedSource::read, &source);
    EXPECT_EQ(readLines(input, GetParam().expected.size()), GetParam().expected);
    EXPECT_LE(source.largestRequest, consoleBufferSize);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleLines, testing::ValuesIn(cases), [](const testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(ConsoleInput, ReadsWholeBuffersAndKeepsWhatFollowsTheLine) {
    // A file delivers as much as is asked for: the first request fills the whole buffer, and the
    // next two lines come out of it without another read.
    ScriptedSource source{{{"one\r\ntwo\r\nthree\r\n" + std::string(200, 'z')}}};
    ConsoleInput input(ScriptedSource::read, &source);
    EXPECT_EQ(readLines(input, 3), (std::vector{line("one"), line("two"), line("three")}));
    EXPECT_EQ(source.requests, 1U);
    EXPECT_EQ(source.largestRequest, consoleBufferSize);
}

TEST(ConsoleInput, NeverWaitsForTheLineFeedAfterACarriageReturn) {
    // A pipe whose writer sent "dir\r" and then nothing: the line is complete as it is, and no
    // further read is made that could block.
    ScriptedSource source{{{"dir\r"}, {"\n"}}};
    ConsoleInput input(ScriptedSource::read, &source);
    EXPECT_EQ(readLines(input, 1), std::vector{line("dir")});
    EXPECT_EQ(source.requests, 1U);
}

TEST(ConsoleInput, AnEndedInputIsNotReadAgain) {
    ScriptedSource source{{{"\x1A\r\n"}, {"dir\r\n"}}};
    ConsoleInput input(ScriptedSource::read, &source);
    EXPECT_EQ(readLines(input, 3), (std::vector{ended, ended, ended}));
    EXPECT_EQ(source.requests, 1U);
}

TEST(ConsoleInput, ASourceThatClaimsMoreThanItWasAskedForIsAFailedRead) {
    auto overclaiming = [](void*, std::span<char> into) -> long {
        std::fill(into.begin(), into.end(), 'x');
        return static_cast<long>(into.size()) + 1;
    };
    ConsoleInput input(overclaiming, nullptr);
    EXPECT_EQ(readLines(input, 1), std::vector{failed});
}

TEST(ConsoleInput, AShortReplyBufferTakesTheLineStartOnly) {
    ScriptedSource source{{{"abcdef\nxy\n"}}};
    ConsoleInput input(ScriptedSource::read, &source);
    std::array<char, 4> reply{};
    LineRead got = input.readLine(reply);
    EXPECT_EQ(got.status, LineStatus::line);
    EXPECT_EQ(std::string(reply.data(), got.count), "abcd");
    got = input.readLine(reply);
    EXPECT_EQ(std::string(reply.data(), got.count), "xy");
}

struct ReadAheadCase {
    const char* name;
    std::vector<Read> reads;
    std::size_t lines;    // lines taken before the question
    std::size_t ahead;    // bytes delivered beyond the last of them
    std::size_t requests; // reads made in all
};

TEST(ConsoleInput, ReadAheadIsWhatTheReadsDeliveredBeyondTheLastLine) {
    const std::vector<ReadAheadCase> table = {
        {"after CR LF", {{"dir\r\nnext"}}, 1, 4, 1},
        {"after LF", {{"dir\nnext"}}, 1, 4, 1},
        {"after a CR alone", {{"dir\rnext"}}, 1, 4, 1},
        {"nothing beyond the line", {{"dir\n"}}, 1, 0, 1},
        {"after the second line", {{"a\r\nb\r\nc"}}, 2, 1, 1},
        {"after a line over two reads", {{std::string(200, 'y') + "\r\nrest"}}, 1, 4, 2},
        // A CR that ends what the reads delivered: one byte more tells whether an LF follows.
        {"an LF read after the CR", {{"dir\r"}, {"\nrest"}}, 1, 0, 2},
        {"another byte read after the CR", {{"dir\r"}, {"rest"}}, 1, 1, 2},
        {"nothing after the CR", {{"dir\r"}}, 1, 0, 2},
        // A trailing filler is no part of the line, and stays where it is.
        {"a Ctrl-Z after a last line", {{"dir\x1A"}}, 1, 1, 2},
        {"a Ctrl-Z after a CR", {{"dir\r\x1A"}}, 1, 1, 1},
        // A Ctrl-Z line ends the input with its whole read: nothing of it is left.
        {"a line cut short by a Ctrl-Z line", {{"di"}, {"\x1A\r\n"}}, 1, 0, 2},
        {"a Ctrl-Z with more after it is input", {{"dir\r\n\x1A"s + "rest"}}, 1, 5, 1},
    };
    for (const ReadAheadCase& c : table) {
        ScriptedSource source{c.reads};
        ConsoleInput input(ScriptedSource::read, &source);
        (void)readLines(input, c.lines);
        EXPECT_EQ(input.readAhead(), c.ahead) << c.name;
        EXPECT_EQ(source.requests, c.requests) << c.name;
    }
}

struct TypedCase {
    const char* name;
    std::vector<Read> reads;
    std::string reply;
    std::size_t requests; // one byte each: none beyond the line end
};

TEST(TypedReply, GathersTheBytesUpToTheLineEndOneAtATime) {
    const std::vector<TypedCase> table = {
        {"a line ended by CR", {{"dir\rafter"}}, "dir", 4},
        {"a line ended by LF", {{"dir\nafter"}}, "dir", 4},
        {"an empty line", {{"\rdir\r"}}, "", 1},
        {"keys typed one by one", {{"d"}, {"i"}, {"r"}, {"\r"}}, "dir", 4},
        {"the end of the input before the line end", {{"di"}}, "", 3},
        {"a failed read gives an empty reply", {{"di"}, failure}, "", 3},
        {"blanks and tabs are characters", {{" \t \r"}}, " \t ", 4},
        // As from a terminal in line mode, 126 characters at most are the reply; the rest of the
        // line is read up to its line end, and nothing after it.
        {"a long line", {{std::string(130, 'x') + "\rnext"}}, std::string(126, 'x'), 131},
        {"a long line typed in pieces",
         {{std::string(100, 'x')}, {std::string(100, 'y') + "\n"}, {"next"}},
         std::string(100, 'x') + std::string(26, 'y'),
         201},
        {"127 characters", {{std::string(127, 'x') + "\r"}}, std::string(126, 'x'), 128},
        {"126 characters", {{std::string(126, 'x') + "\r"}}, std::string(126, 'x'), 127},
        {"a CR LF leaves its LF", {{"dir\r\nnext"}}, "dir", 4},
        {"the end of the input in a long line", {{std::string(140, 'x')}}, "", 141},
    };
    for (const TypedCase& c : table) {
        ScriptedSource source{c.reads};
        std::array<char, replyCapacity> reply{};
        const std::size_t count = typedReply(ScriptedSource::read, &source, reply);
        EXPECT_EQ(std::string(reply.data(), count), c.reply) << c.name;
        EXPECT_EQ(source.requests, c.requests) << c.name;
        EXPECT_EQ(source.largestRequest, 1U) << c.name;
    }
}

struct DeviceCase {
    std::string delivered;
    std::size_t count;
};

TEST(DeviceReplyLength, IsTheLineWithoutItsLineEndAtMost126Characters) {
    const std::vector<DeviceCase> table = {
        {"", 0},
        {"\n", 0},
        {"\r\n", 0},
        {"dir\n", 3},
        {"dir\r\n", 3},
        {"  \t\n", 3},
        {"dir", 3}, // the terminal's end-of-file key typed after dir
        {"a\rb\n", 3},
        {"dir;", 4}, // a terminal's own line end character is part of the line
        {std::string(125, 'x') + "\r\n", 125},
        {std::string(126, 'x') + "\n", 126},
        {std::string(126, 'x') + "\r\n", 126},
        {std::string(127, 'x') + "\n", 126},
        {std::string(127, 'x'), 126},
        {std::string(128, 'x'), 126},
        {std::string(127, 'x') + "\r", 126},
        {std::string(128, '\0'), 126},        // a device of endless zeros
        {std::string(4095, 'x') + "\n", 126}, // the longest line a terminal keeps
    };
    for (const DeviceCase& c : table) {
        EXPECT_EQ(deviceReplyLength(c.delivered), c.count) << c.delivered.size() << " bytes";
    }
}

} // namespace
} // namespace pelvor::program
