/*
 * Checks the exact bytes that screen output puts on standard output for control characters, line
 * ends and raw data. Each case hands its calls as a function to screenBytes, which runs them in a
 * forked child and returns what came through the pipe for comparison. Whether a line is open
 * carries over between the calls of one case, so their order matters.
 */
#include "report/screen.hpp"

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pelvor::report {
namespace {

// Runs the screen operations in a child process whose standard output is a pipe, so every case
// starts with a fresh screen, and returns the exact bytes written.
std::string screenBytes(const std::function<void()>& operations) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        // The _exit that follows flushes no stdio buffers, so test output pending at the fork does
        // not end up in the pipe.
        operations();
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string bytes;
    char chunk[512];
    ssize_t got = 0;
    // read returns 0 only once every write end is closed, hence the parent's own close before this
    // loop.
    while ((got = ::read(fds[0], chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    // Waiting before the pipe is drained could deadlock with a child blocked on a full pipe.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return bytes;
}

TEST(Screen, CarriageControlSelectsTheAdvance) {
    struct Case {
        const char* what;
        std::function<void()> operations;
        std::string expected;
    };
    const Case cases[] = {
        {"the first line has no advance",
         [] {
             writeScreenRecord(" Tabla");
             writeScreenRecord(" row");
         },
         "Tabla\r\nrow"},
        {"an empty record counts as one blank",
         [] {
             writeScreenRecord(" a");
             writeScreenRecord("");
             writeScreenRecord(" b");
         },
         "a\r\n\r\nb"},
        {"0 skips a line, + returns, 1 feeds a page",
         [] {
             // After "a", '0' gives two CR LF, '+' a lone CR, and '1' CR LF, form feed, backspace,
             // blank, CR.
             writeScreenRecord(" a");
             writeScreenRecord("0b");
             writeScreenRecord("+c");
             writeScreenRecord("1d");
         },
         "a\r\n\r\nb\rc\r\n\f\b \rd"},
        {"0 and 1 as the very first record",
         [] {
             // With no line open yet, '0' gives one CR LF instead of two.
             writeScreenRecord("0a");
             writeScreenRecord("1b");
         },
         "\r\na\r\n\f\b \rb"},
        {"+ as the very first record", [] { writeScreenRecord("+a"); }, "\ra"},
        {"any other character advances like a blank",
         [] {
             writeScreenRecord("xa");
             writeScreenRecord("yb");
         },
         "a\r\nb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenBytes(c.operations), c.expected) << c.what;
    }
}

TEST(Screen, LineEndsComeOnlyWhenALineIsOpen) {
    EXPECT_EQ(screenBytes([] {
                  finishScreenLine();
                  finishScreenLine();
              }),
              "");
    EXPECT_EQ(screenBytes([] {
                  writeScreenRecord(" a");
                  finishScreenLine();
                  // The text's own CR LF does not close the line, so the next finish adds another.
                  writeScreenText("Stop\r\n");
                  finishScreenLine();
              }),
              "a\r\nStop\r\n\r\n");
}

TEST(Screen, LongRecordsGoOutWholeWithoutTheControlCharacter) {
    std::string record(" ");
    for (int i = 0; i < 300; ++i) {
        record.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(screenBytes([&] {
                  writeScreenRecord(" x");
                  writeScreenRecord(record);
              }),
              "x\r\n" + record.substr(1));
}

TEST(Screen, BytesAreWrittenUnchanged) {
    // The explicit length 5 keeps the bytes after the NUL.
    EXPECT_EQ(screenBytes([] { writeScreenRecord(std::string_view(" \xE9\0\x1A\n", 5)); }),
              std::string("\xE9\0\x1A\n", 4));
}

} // namespace
} // namespace pelvor::report
