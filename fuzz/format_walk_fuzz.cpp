// A statement over an arbitrary byte code as its format, checked and walked as a constant format
// is: the check must refuse exactly what breaks the rules read afresh from the bytes
// (tests/formatter/format_rules.hpp), and a sound format must give the records the rules give
// with the same field editors.
//
// Input layout: the first byte is the number of items (0 to 63), the rest is the byte code. The
// items cycle through a text, a negative integer, a real the fast digits serve, a real only the
// digit string serves and an empty text, so every descriptor meets items of its kind and of
// others.
//
// Checked for every input: a refusal exactly where a rule is broken (nesting apart: the rules do
// not refuse groups deeper than a walk holds, and for those nothing more is checked); for a sound
// format the same records, byte for byte and in the same order, none longer than a record
// holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formatter/constant_format.hpp"
#include "formatter/format_records.hpp"
#include "formatter/format_walker.hpp"
#include "formatter/record.hpp"
#include "formatter/record_sink.hpp"
#include "fuzz/shown_bytes.hpp"
#include "tests/formatter/format_rules.hpp"

namespace {

namespace item = pelvor::formatter::items;
using pelvor::formatter::Format;
using pelvor::formatter::OutputItem;
using pelvor::formatter::Record;
using pelvor::formatter::RecordSink;

class Records final : public RecordSink {
public:
    void putRecord(std::string_view record) override { records.emplace_back(record); }
    std::vector<std::string> records;
};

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
    const std::array pool{item::text("abc"), item::integer(-42), item::real(0.75),
                          item::real(-1e300), item::text("")};
    std::vector<OutputItem> items(data[0] % 64);
    for (std::size_t k = 0; k < items.size(); ++k) {
        items[k] = pool[k % pool.size()];
    }
    const Format format(data + 1, size - 1);

    const pelvor::testing::FormatRules rules(format);
    if (rules.tooDeep()) {
        return 0;
    }
    const bool sound =
        pelvor::formatter::checkFormat(format) == pelvor::formatter::FormatCheck::sound;
    if (sound != rules.wellFormed()) {
        mismatch(format,
                 sound ? "a rule broken in a sound format" : "a refusal without a broken rule", {},
                 {});
    }
    if (!sound) {
        return 0;
    }
    std::vector<pelvor::formatter::WalkStep> walk(items.size());
    pelvor::formatter::walkSteps(format, walk);
    Records walked;
    pelvor::formatter::formatRecords(walk, items, walked);
    const std::vector<std::string> expected = rules.records(items);
    if (walked.records != expected) {
        mismatch(format, "records", walked.records, expected);
    }
    for (const std::string& r : walked.records) {
        if (r.size() > Record::capacity) {
            mismatch(format, "record too long", walked.records, expected);
        }
    }
    return 0;
}
