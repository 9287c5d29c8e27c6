// The input/output error report: its frame for each statement word, its message texts, and real
// device failures that end a run with it.

#include "runtime/io_error.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/current_statement.hpp"
#include "tests/probe/probe_process.hpp"

namespace pelvor::runtime {
namespace {

using pelvor::testing::inDirectory;
using pelvor::testing::ProbeOptions;
using pelvor::testing::runProbe;
using pelvor::testing::TempDir;

constexpr IoError allNumbers[] = {
    IoError::invalidRequest, IoError::accessDenied, IoError::alreadyExists,
    IoError::fileNotFound,   IoError::noHandle,     IoError::writeAccessDenied,
    IoError::diskFull,       IoError::writeFailed,  IoError::readFailed,
    IoError::endOfInput,     IoError::noMemory,
};

// Every status the platform can give, and the report it is at the open and at a write: the one
// table the report file and the screen both go by.
TEST(Mapping, EveryPlatformStatusHasItsReportAtTheOpenAndAtAWrite) {
    using platform::IoStatus;
    struct Case {
        IoStatus status;
        int atOpen;
        int atWrite;
    };
    constexpr Case cases[] = {
        {IoStatus::invalidRequest, 6412, 6423}, {IoStatus::accessDenied, 6414, 6421},
        {IoStatus::alreadyExists, 6415, 6423},  {IoStatus::notFound, 6416, 6423},
        {IoStatus::noHandle, 6417, 6423},       {IoStatus::diskFull, 6422, 6422},
        {IoStatus::noMemory, 6700, 6423},       {IoStatus::failed, 6412, 6423},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        EXPECT_EQ(static_cast<int>(ioErrorFor(IoOperation::open, c.status)), c.atOpen);
        EXPECT_EQ(static_cast<int>(ioErrorFor(IoOperation::write, c.status)), c.atWrite);
    }
}

std::string formatted(IoError code, std::string_view unit, Statement statement) {
    currentStatement = statement;
    std::array<char, 512> out{};
    std::string report(formatIoErrorReport(code, unit, out));
    currentStatement = Statement::none;
    return report;
}

// The message text of a number: what the report shows after ")\r\n- ".
std::string messageOf(IoError code) {
    const std::string report = formatted(code, "CON", Statement::write);
    const std::string head =
        "\r\nrun-time error F" + std::to_string(static_cast<int>(code)) + ": WRITE(CON)\r\n- ";
    EXPECT_EQ(report.substr(0, head.size()), head);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    return report.substr(head.size(), report.size() - head.size() - 2);
}

TEST(IoErrorReport, EveryNumberHasAShortPlainOneLineMessage) {
    for (const IoError code : allNumbers) {
        const std::string message = messageOf(code);
        SCOPED_TRACE(static_cast<int>(code));
        EXPECT_FALSE(message.empty());
        EXPECT_LE(message.size(), 40U);
        for (const char c : message) {
            EXPECT_TRUE(c >= ' ' && c <= '~') << "byte " << static_cast<int>(c);
        }
    }
}

TEST(IoErrorReport, TheFullDiskMessageSaysSo) {
    EXPECT_EQ(messageOf(IoError::diskFull), "disk full");
    EXPECT_EQ(messageOf(IoError::writeAccessDenied), "access denied");
}

TEST(IoErrorReport, ACutBufferHoldsTheReportsFirstBytesAndNothingBeyond) {
    currentStatement = Statement::write;
    std::array<char, 24> out;
    out.fill('#');
    const std::string_view report =
        formatIoErrorReport(IoError::diskFull, "pelvor.doc", std::span(out).first(20));
    currentStatement = Statement::none;
    EXPECT_EQ(report, std::string_view("\r\nrun-time error F6422: WRITE(", 20));
    EXPECT_EQ(std::string(out.data() + 20, 4), "####");
}

struct Frame {
    const char* name;
    const char* statement;
    int number;
    const char* unit;
    std::string err;
};

void PrintTo(const Frame& f, std::ostream* os) {
    *os << f.name;
}

class Frames : public ::testing::TestWithParam<Frame> {};

// Through the probe: the report on standard error, then the end of the run with status 1, which
// ends the open screen line.
TEST_P(Frames, ReportOnStandardErrorAndEndWithStatusOne) {
    const Frame& f = GetParam();
    const auto end = runProbe({"io", f.statement, std::to_string(f.number), f.unit});
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, f.err);
    EXPECT_EQ(end.out, "partial\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Words, Frames,
    ::testing::Values(Frame{"open", "OPEN", 6416, "pelvor.doc",
                            "\r\nrun-time error F6416: OPEN(pelvor.doc)\r\n- file not found\r\n"},
                      Frame{"write", "WRITE", 6422, "pelvor.doc",
                            "\r\nrun-time error F6422: WRITE(pelvor.doc)\r\n- disk full\r\n"},
                      Frame{"close", "CLOSE", 6421, "pelvor.doc",
                            "\r\nrun-time error F6421: CLOSE(pelvor.doc)\r\n- access denied\r\n"},
                      Frame{"none", "none", 6501, "CON",
                            "\r\nrun-time error F6501\r\n- end of file encountered\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Real failures of the devices.

bool haveDevFull() {
    struct stat st {};
    return ::stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode);
}

TEST(DeviceFailures, AFullDiskAtTheLastBlockFailsTheCloseAndTheSecondEndOnlyCloses) {
    if (!haveDevFull()) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Three rows stay in the buffer until the end of the run writes them out, and that write
    // fails: the stop-like end (status 0) is replaced by a new end with status 1, which closes
    // the file without writing again and ends the screen line once.
    TempDir full, normal;
    ASSERT_EQ(::symlink("/dev/full", full.file("pelvor.doc").c_str()), 0);
    const auto failed = runProbe({"table", "3"}, inDirectory(full.path()));
    const auto clean = runProbe({"table", "3"}, inDirectory(normal.path()));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "\r\nrun-time error F6422: CLOSE(pelvor.doc)\r\n- disk full\r\n");
    EXPECT_EQ(failed.out, clean.out);
}

TEST(DeviceFailures, AFullDiskAtABlockWriteFailsTheWriteStatement) {
    if (!haveDevFull()) {
        GTEST_SKIP() << "no /dev/full";
    }
    // Twelve rows fill the first 1024-byte block while a row is being stored.
    TempDir full;
    ASSERT_EQ(::symlink("/dev/full", full.file("pelvor.doc").c_str()), 0);
    const auto failed = runProbe({"table", "12"}, inDirectory(full.path()));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "\r\nrun-time error F6422: WRITE(pelvor.doc)\r\n- disk full\r\n");
    ASSERT_GE(failed.out.size(), 4U);
    EXPECT_EQ(failed.out.substr(failed.out.size() - 2), "\r\n");
    EXPECT_NE(failed.out.substr(failed.out.size() - 4), "\r\n\r\n") << "the line ended twice";
}

TEST(DeviceFailures, AScreenWhoseReaderHasGoneIsAWriteFailureNotADeath) {
    // Without SIGPIPE ignored the process would die of it, the report file unwritten.
    ProbeOptions options;
    options.deadPipeOutput = true;
    const auto end = runProbe({"screen"}, options);
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.err, "\r\nrun-time error F6423: WRITE(CON)\r\n- write failed\r\n");
}

} // namespace
} // namespace pelvor::runtime
