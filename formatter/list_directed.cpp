#include "formatter/list_directed.hpp"

#include <cstddef>
#include <string_view>

#include "formatter/record.hpp"

namespace pelvor::formatter {

namespace {

constexpr std::size_t recordRoom = 79;

} // namespace

void listDirectedRecords(std::span<const std::string_view> texts, RecordSink& sink) {
    Record record;
    record.append(" ");
    std::size_t room = recordRoom;
    for (std::string_view text : texts) {
        // A text that fills the room left completes the record; what follows begins the next.
        while (text.size() >= room) {
            record.append(std::string_view(text.data(), room));
            text.remove_prefix(room);
            sink.putRecord(record.chars());
            record.clear();
            record.append(" ");
            room = recordRoom;
        }
        record.append(text);
        room -= text.size();
    }
    sink.putRecord(record.chars());
}

} // namespace pelvor::formatter
