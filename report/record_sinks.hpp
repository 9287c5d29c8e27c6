#pragma once
// The devices as the formatter's record sink: a statement hands each record it completes straight
// to the devices it is written to, one or both, in their order.

#include <span>
#include <string_view>

#include "formatter/record_sink.hpp"
#include "report/report_file.hpp"
#include "report/screen.hpp"

namespace pelvor::report {

enum class Destination { screen, reportFile };

// A record goes to the screen with its carriage control (screen.hpp) and into the report file
// whole with its CR LF, each as its own write statement would put it. A statement to unit 20
// lets the report file know before its first record is stored (the first one cuts an existing
// file); the statement's records are rendered before then and touch nothing else.
class DeviceSink final : public formatter::RecordSink {
public:
    explicit DeviceSink(std::span<const Destination> devices) : devices_(devices) {}

    void putRecord(std::string_view record) override {
        for (const Destination device : devices_) {
            if (device == Destination::screen) {
                writeScreenRecord(record);
            } else {
                beginReportStatement();
                storeReportRecord(record);
            }
        }
    }

private:
    std::span<const Destination> devices_;
};

} // namespace pelvor::report
