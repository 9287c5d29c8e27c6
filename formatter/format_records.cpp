#include "formatter/format_records.hpp"

#include "formatter/field_editors.hpp"
#include "formatter/record.hpp"

namespace pelvor::formatter {

void formatRecords(std::span<const WalkStep> walk, std::span<const OutputItem> items,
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

} // namespace pelvor::formatter
