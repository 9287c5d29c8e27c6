#include "formatter/format_records.hpp"

#include "formatter/decoded_format.hpp"
#include "formatter/field_editors.hpp"
#include "formatter/format_walker.hpp"
#include "formatter/record.hpp"

namespace pelvor::formatter {

namespace {

void walkRecords(DecodedFormat format, std::span<const OutputItem> items, RecordSink& sink) {
    Record record;
    FormatWalker walker(format, record, sink);
    DataEdit edit;
    for (const OutputItem& item : items) {
        if (!walker.nextDataEdit(edit)) {
            break;
        }
        editItem(item, edit, record);
    }
    walker.finish();
    // Blanks still owed at the end of the statement never reach the record: trailing X adds
    // nothing.
    record.setPendingBlanks(0);
    sink.putRecord(record.chars());
}

} // namespace

void formatRecords(Format format, std::span<const OutputItem> items, RecordSink& sink) {
    const auto decoded = decodeFormat<runTimeDescriptors>(format);
    walkRecords(decoded.format(), items, sink);
}

void formatRecords(const ConstantFormat& format, std::span<const OutputItem> items,
                   RecordSink& sink) {
    walkRecords(format.decoded, items, sink);
}

} // namespace pelvor::formatter
