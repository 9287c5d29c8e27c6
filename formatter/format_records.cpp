#include "formatter/format_records.hpp"

#include "formatter/field_editors.hpp"
#include "formatter/format_walker.hpp"
#include "formatter/record.hpp"

namespace pelvor::formatter {

void formatRecords(const ConstantFormat& format, std::span<const OutputItem> items,
                   RecordSink& sink) {
    Record record;
    FormatWalker walker(format.decoded, record, sink);
    for (const OutputItem& item : items) {
        editItem(item, walker.nextDataEdit(), record);
    }
    walker.finish();
    // Blanks still owed at the end of the statement never reach the record: trailing X adds
    // nothing.
    record.setPendingBlanks(0);
    sink.putRecord(record.chars());
}

} // namespace pelvor::formatter
