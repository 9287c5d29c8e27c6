#pragma once
// Formatted output statements: a Format and its items, rendered into records.

#include <span>

#include "formatter/constant_format.hpp"
#include "formatter/output_item.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::formatter {

// Hands each record of the statement to sink, in order. Allocates nothing: the record under
// construction lives in a fixed buffer of the statement. The format is a constant one, its
// decoding checked when the program is compiled (constant_format.hpp); a test that decodes other
// bytes walks them only when formatFlaw finds no flaw in them.
void formatRecords(const ConstantFormat& format, std::span<const OutputItem> items,
                   RecordSink& sink);

} // namespace pelvor::formatter
