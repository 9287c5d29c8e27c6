#include "report/report_file.hpp"

#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace pelvor::report {
namespace {

// Stores the records in a fresh report file, in a child process working in a new directory (the
// unit and the working directory are the process's own), and returns the file's bytes.
std::string reportBytes(const std::vector<std::string>& records) {
    char directory[] = "/tmp/pelvor-report-file-XXXXXX";
    EXPECT_NE(::mkdtemp(directory), nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(directory) != 0) {
            ::_exit(2);
        }
        openReportFile();
        beginReportStatement();
        for (const std::string& record : records) {
            storeReportRecord(record);
        }
        closeReportFile();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string path = std::string(directory) + "/" + std::string(reportFileName);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    ::unlink(path.c_str());
    ::rmdir(directory);
    return bytes.str();
}

std::string joined(const std::vector<std::string>& records) {
    std::string out;
    for (const std::string& r : records) {
        out += r + "\r\n";
    }
    return out;
}

// Records and their CR LF that end exactly at the buffer's end, just before it, just after it,
// records longer than the buffer, and empty ones: the file holds every byte once, in order.
TEST(ReportFile, RecordsAcrossTheBufferEnd) {
    const std::size_t fill = reportBufferSize / 8 - 2; // eight records fill the buffer exactly
    const std::vector<std::vector<std::string>> cases{
        std::vector<std::string>(8, std::string(fill, 'a')),
        std::vector<std::string>(9, std::string(fill, 'b')),
        {std::string(reportBufferSize - 2, 'c'), "d"},
        {std::string(reportBufferSize - 1, 'e'), "f"},
        {std::string(reportBufferSize, 'g'), "h"},
        {std::string(3 * reportBufferSize + 17, 'i'), "", std::string(79, 'j')},
        {"", "", ""},
    };
    for (const auto& records : cases) {
        const std::string bytes = reportBytes(records);
        EXPECT_EQ(bytes, joined(records))
            << records.size() << " records, the first of " << records.front().size();
    }
}

} // namespace
} // namespace pelvor::report
