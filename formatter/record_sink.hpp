#pragma once
// Where the formatter hands each completed record, in order.

#include <string_view>

namespace pelvor::formatter {

// A record is the characters of one output line, without any line terminator. The view is
// valid only during the call.
class RecordSink {
public:
    virtual void putRecord(std::string_view record) = 0;

protected:
    ~RecordSink() = default;
};

} // namespace pelvor::formatter
