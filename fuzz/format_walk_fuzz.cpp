// A statement over an arbitrary byte code as its format: the formatter decodes it and walks the
// decoding, and the records must be those of the tests' model, which walks the byte code where it
// stands (tests/formatter/byte_code_walker.hpp) with the same field editors.
//
// Input layout: the first byte is the number of items (0 to 63), the rest is the byte code. The
// items cycle through a text, a negative integer, a real the fast digits serve, a real only the
// digit string serves and an empty text, so every descriptor meets items of its kind and of
// others.
//
// Checked for every input: the same records, byte for byte and in the same order, none longer
// than a record holds. A byte code that decodes into more descriptors than a statement holds
// (runTimeDescriptors) stops where they run out, which the model, reading in place, does not:
// for those only the bounds are checked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/decoded_format.hpp"
#include "formatter/field_editors.hpp"
#include "formatter/format_records.hpp"
#include "formatter/record.hpp"
#include "formatter/record_sink.hpp"
#include "fuzz/shown_bytes.hpp"
#include "tests/formatter/byte_code_walker.hpp"

namespace {

using pelvor::formatter::DataEdit;
using pelvor::formatter::Format;
using pelvor::formatter::OutputItem;
using pelvor::formatter::Record;
using pelvor::formatter::RecordSink;

class Records final : public RecordSink {
public:
    void putRecord(std::string_view record) override { records.emplace_back(record); }
    std::vector<std::string> records;
};

// The statement of format_records.cpp, walked by the model.
void modelRecords(Format format, std::span<const OutputItem> items, RecordSink& sink) {
    Record record;
    pelvor::testing::ByteCodeWalker walker(format, record, sink);
    DataEdit edit;
    for (const OutputItem& item : items) {
        if (!walker.nextDataEdit(edit)) {
            break;
        }
        editItem(item, edit, record);
    }
    walker.finish();
    record.setPendingBlanks(0);
    sink.putRecord(record.chars());
}

[[noreturn]] void mismatch(Format format, const char* what, const std::vector<std::string>& got,
                           const std::vector<std::string>& expected) {
    const std::string_view bytes(reinterpret_cast<const char*>(format.data()), format.size());
    std::fprintf(stderr, "format walk fuzz: mismatch (%s) for byte code %s\n", what,
                 shown(bytes).c_str());
    for (std::size_t k = 0; k < got.size() || k < expected.size(); ++k) {
        std::fprintf(stderr, "  record %zu: %s, model %s\n", k,
                     k < got.size() ? shown(got[k]).c_str() : "none",
                     k < expected.size() ? shown(expected[k]).c_str() : "none");
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::array pool{OutputItem::ofText("abc"), OutputItem::ofInteger(-42),
                          OutputItem::ofReal(0.75), OutputItem::ofReal(-1e300),
                          OutputItem::ofText("")};
    std::vector<OutputItem> items(data[0] % 64);
    for (std::size_t k = 0; k < items.size(); ++k) {
        items[k] = pool[k % pool.size()];
    }
    const Format format(data + 1, size - 1);

    Records walked;
    pelvor::formatter::formatRecords(format, items, walked);
    Records model;
    modelRecords(format, items, model);
    const bool full =
        pelvor::formatter::decodeFormat<pelvor::formatter::runTimeDescriptors>(format).full;
    if (!full && walked.records != model.records) {
        mismatch(format, "records", walked.records, model.records);
    }
    for (const std::string& r : walked.records) {
        if (r.size() > Record::capacity) {
            mismatch(format, "record too long", walked.records, model.records);
        }
    }
    return 0;
}
