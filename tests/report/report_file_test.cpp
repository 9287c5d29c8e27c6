#include "report/report_file.hpp"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pelvor::report {
namespace {

namespace fs = std::filesystem;

// Stores the records in a fresh report file, in a new directory made the working directory for
// the while, and returns the file's bytes.
std::string reportBytes(const std::vector<std::string>& records) {
    const fs::path before = fs::current_path();
    const fs::path directory = fs::temp_directory_path() /
                               ("pelvor-report-file-" + std::to_string(std::random_device{}()));
    fs::create_directory(directory);
    fs::current_path(directory);
    openReportFile();
    beginReportStatement();
    for (const std::string& record : records) {
        storeReportRecord(record);
    }
    closeReportFile();
    fs::current_path(before);
    std::string bytes;
    {
        std::ifstream file(directory / std::string(reportFileName), std::ios::binary);
        std::ostringstream content;
        content << file.rdbuf();
        bytes = content.str();
    }
    fs::remove_all(directory);
    return bytes;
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
