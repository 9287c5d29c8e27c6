#pragma once
// What the formatter's tests share: a sink that keeps every record, and items in short.

#include <string>
#include <string_view>
#include <vector>

#include "formatter/output_item.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::testing {

using formatter::OutputItem;
using formatter::RecordSink;

class Records final : public RecordSink {
public:
    void putRecord(std::string_view record) override { records.emplace_back(record); }
    std::vector<std::string> records;
};

using formatter::items::integer;
using formatter::items::real;
using formatter::items::text;

} // namespace pelvor::testing
