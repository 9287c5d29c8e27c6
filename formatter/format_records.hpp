#pragma once
// Formatted output statements: a Format and its items, rendered into records.

#include <span>

#include "formatter/constant_format.hpp"
#include "formatter/format.hpp"
#include "formatter/output_item.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::formatter {

// Hands each record of the statement to sink, in order. Allocates nothing: the record under
// construction lives in a fixed buffer of the statement.
void formatRecords(Format format, std::span<const OutputItem> items, RecordSink& sink);

// The same for a constant format, walked through its decoded descriptors.
void formatRecords(const ConstantFormat& format, std::span<const OutputItem> items,
                   RecordSink& sink);

} // namespace pelvor::formatter
