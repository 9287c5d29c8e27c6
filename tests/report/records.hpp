#pragma once
// What the formatter's tests share: a sink that keeps every record, and items in short.

#include <cstdint>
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

inline OutputItem real(double v) {
    return OutputItem::ofReal(v);
}
inline OutputItem integer(std::int32_t v) {
    return OutputItem::ofInteger(v);
}
inline OutputItem text(std::string_view t) {
    return OutputItem::ofText(t);
}

} // namespace pelvor::testing
