#pragma once
// What the formatter's tests share: a sink that keeps every record, and items in short.

#include <string>
#include <string_view>
#include <vector>

#include "report/output_item.hpp"
#include "report/record_sink.hpp"

namespace pelvor::testing {

using report::OutputItem;
using report::RecordSink;

class Records final : public RecordSink {
public:
    void putRecord(std::string_view record) override { records.emplace_back(record); }
    std::vector<std::string> records;
};

using report::items::integer;
using report::items::real;
using report::items::text;

} // namespace pelvor::testing
