#pragma once
// The two devices as the formatter's record sinks: a statement to the screen or to the report
// file hands each record it completes straight to the device.

#include <string_view>

#include "formatter/record_sink.hpp"
#include "report/report_file.hpp"
#include "report/screen.hpp"

namespace pelvor::report {

// Each record goes to the screen with its carriage control (screen.hpp).
class ScreenSink final : public formatter::RecordSink {
public:
    void putRecord(std::string_view record) override { writeScreenRecord(record); }
};

// One write statement to unit 20: made at the statement's start, which the report file needs to
// know of (the first one cuts an existing file), and each record stored with its CR LF.
class ReportFileSink final : public formatter::RecordSink {
public:
    ReportFileSink() { beginReportStatement(); }
    void putRecord(std::string_view record) override { storeReportRecord(record); }
};

} // namespace pelvor::report
