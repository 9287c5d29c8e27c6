#pragma once
// Formatted output statements: a Format and its items, rendered into records.

#include <cstddef>
#include <span>

#include "formatter/constant_format.hpp"
#include "formatter/format.hpp"
#include "formatter/output_item.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::formatter {

// The most descriptors a byte code read at run time decodes into; one that needs more stops
// where they run out, as at any other place it cannot be walked on.
inline constexpr std::size_t runTimeDescriptors = 256;

// Hands each record of the statement to sink, in order. Allocates nothing: the record under
// construction lives in a fixed buffer of the statement, and the byte code is decoded into one.
void formatRecords(Format format, std::span<const OutputItem> items, RecordSink& sink);

// The same for a constant format, walked through its decoded descriptors.
void formatRecords(const ConstantFormat& format, std::span<const OutputItem> items,
                   RecordSink& sink);

} // namespace pelvor::formatter
