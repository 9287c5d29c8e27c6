#pragma once
// List-directed output statements: texts laid out by fixed free-form rules. The program writes
// only texts this way (its titles and the blank line), so texts are all a statement takes.

#include <span>
#include <string_view>

#include "formatter/record_sink.hpp"

namespace pelvor::formatter {

// Each record begins with one blank and holds at most 79 further characters; the texts follow one
// another without a separator, a text longer than the room left going on in new records. A
// statement without texts gives one record of one blank.
void listDirectedRecords(std::span<const std::string_view> texts, RecordSink& sink);

} // namespace pelvor::formatter
