#pragma once
// List-directed output statements: items laid out by fixed free-form rules.

#include <span>

#include "report/output_item.hpp"
#include "report/record_sink.hpp"

namespace pelvor::report {

// Each record begins with one blank and holds at most 79 further characters; a statement
// without items gives one record of one blank.
void listDirectedRecords(std::span<const OutputItem> items, RecordSink& sink);

} // namespace pelvor::report
