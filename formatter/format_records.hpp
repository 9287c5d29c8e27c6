#pragma once
// Formatted output statements: a constant Format and its items, rendered into records.

#include <array>
#include <cstddef>
#include <span>

#include "formatter/constant_format.hpp"
#include "formatter/field_editors.hpp"
#include "formatter/format_walker.hpp"
#include "formatter/output_item.hpp"
#include "formatter/record.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::formatter {

// Hands each record of a statement to sink, in order: for each item, the step of the format's
// walk for it (format_walker.hpp), one step per item. Allocates nothing: the record under
// construction lives in a fixed buffer of the statement.
inline void formatRecords(std::span<const WalkStep> walk, std::span<const OutputItem> items,
                          RecordSink& sink) {
    Record record;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const WalkStep& step = walk[k];
        if (step.newRecord) {
            sink.putRecord(record.chars());
            record.clear();
        }
        if (step.blanks != 0) {
            record.owe(step.blanks);
        }
        editItem(items[k], step.edit, record);
    }
    // Blanks still owed at the end of a record never reach it: trailing X adds nothing.
    sink.putRecord(record.chars());
}

// The statement of a constant format and its n items: the walk is the compiled one.
template <const Format& format, std::size_t n>
void formatRecords(const std::array<OutputItem, n>& items, RecordSink& sink) {
    formatRecords(constantWalk<format, n>, items, sink);
}

} // namespace pelvor::formatter
