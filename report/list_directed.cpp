#include "report/list_directed.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/field_editors.hpp"
#include "report/record.hpp"

namespace pelvor::report {

namespace {

constexpr std::size_t recordRoom = 79;

// Integer and real items never occur in the program's list-directed statements. They are shown
// as a text item of their own characters: an integer as its digits with a minus sign when
// negative (-42), a real in E form with 16 digits and no blanks (-.1500000000000000E+01).
class ItemText {
public:
    explicit ItemText(const OutputItem& item) {
        switch (item.kind) {
        case OutputItem::Kind::text:
            text_ = item.text;
            return;
        case OutputItem::Kind::integer: {
            const auto end =
                std::to_chars(digits_.data(), digits_.data() + digits_.size(), item.integer).ptr;
            text_ =
                std::string_view(digits_.data(), static_cast<std::size_t>(end - digits_.data()));
            return;
        }
        case OutputItem::Kind::real:
            editExponent(item.real, {code::E, realWidth, 16, 2}, real_);
            text_ = real_.chars();
            text_.remove_prefix(std::min(text_.find_first_not_of(' '), text_.size()));
            return;
        }
    }

    ItemText(const ItemText&) = delete;
    ItemText& operator=(const ItemText&) = delete;

    // Valid while the ItemText lives: it may point into its own buffers.
    std::string_view text() const { return text_; }

private:
    // Wide enough for a sign, the point, 16 digits and a three-digit exponent with its sign.
    static constexpr std::int32_t realWidth = 22;

    std::array<char, 11> digits_{};
    Record real_;
    std::string_view text_{};
};

class ListRecords {
public:
    explicit ListRecords(RecordSink& sink) : sink_(sink) { start(); }

    void put(std::string_view text) {
        // Only the record's own leading blank is kept; a text after a text joins it directly.
        if (record_.pendingBlanks() != 1) {
            record_.setPendingBlanks(0);
        }
        while (text.size() >= room_) {
            record_.append(std::string_view(text.data(), room_));
            text.remove_prefix(room_);
            complete();
            start();
        }
        record_.append(text);
        room_ -= text.size();
    }

    // Completing places the owed leading blank even when nothing follows it, so a record
    // without text is one blank.
    void complete() {
        record_.placePendingBlanks();
        sink_.putRecord(record_.chars());
    }

private:
    void start() {
        record_.clear();
        record_.setPendingBlanks(1);
        room_ = recordRoom;
    }

    RecordSink& sink_;
    Record record_;
    std::size_t room_ = recordRoom;
};

} // namespace

void listDirectedRecords(std::span<const OutputItem> items, RecordSink& sink) {
    ListRecords records(sink);
    for (const OutputItem& item : items) {
        const ItemText text(item);
        records.put(text.text());
    }
    records.complete();
}

} // namespace pelvor::report
