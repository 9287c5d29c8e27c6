#include "formatter/list_directed.hpp"

#include <cstddef>
#include <string_view>

#include "formatter/record.hpp"

namespace pelvor::formatter {

namespace {

constexpr std::size_t recordRoom = 79;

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

void listDirectedRecords(std::span<const std::string_view> texts, RecordSink& sink) {
    ListRecords records(sink);
    for (const std::string_view text : texts) {
        records.put(text);
    }
    records.complete();
}

} // namespace pelvor::formatter
