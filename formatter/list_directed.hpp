#pragma once
// List-directed output statements: texts laid out by fixed free-form rules. The program writes
// only texts this way (its titles and the blank line), so texts are all a statement takes.

#include <cstddef>
#include <span>
#include <string_view>

#include "formatter/record.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::formatter {

// Each record begins with one blank and holds at most 79 further characters; the texts follow one
// another without a separator, a text longer than the room left going on in new records. A
// statement without texts gives one record of one blank.
inline void listDirectedRecords(std::span<const std::string_view> texts, RecordSink& sink) {
    constexpr std::size_t recordRoom = 79;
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
