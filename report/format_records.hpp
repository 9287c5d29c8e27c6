#pragma once
// Formatted output statements: a Format and its items, rendered into records.

#include <span>

#include "report/constant_format.hpp"
#include "report/format.hpp"
#include "report/output_item.hpp"
#include "report/record_sink.hpp"

namespace pelvor::report {

// Hands each record of the statement to sink, in order. Allocates nothing: the record under
// construction lives in a fixed buffer of the statement.
void formatRecords(Format format, std::span<const OutputItem> items, RecordSink& sink);

// The same for a constant format, walked through its decoded descriptors.
void formatRecords(const ConstantFormat& format, std::span<const OutputItem> items,
                   RecordSink& sink);

} // namespace pelvor::report
