#pragma once
// The screen: the process's standard output, with carriage control.
//
// The first character of every record is a carriage-control character: it is not shown and it
// selects the advance written before the rest of the record. The line then stays open until the
// next advance, or until the pause, the stop or the end of the run ends it.

#include <string_view>

namespace pelvor::report {

// The console's unit name in the I/O error reports, for the screen and the pause's reply alike.
inline constexpr std::string_view consoleName = "CON";

// Writes one record: its advance and its text in one request (a record over 132 characters goes
// in pieces of 132, the advance only before the first). A failure ends the run with the I/O error
// report for the unit consoleName.
void writeScreenRecord(std::string_view record);

// Writes bytes as they are, in one request, with the same failure handling (the pause's prompt
// and the stop's message).
void writeScreenText(std::string_view bytes);

// When a screen line is open, ends it with CR LF; it counts as open still (the pause, the stop and
// the end of the run).
void finishScreenLine();

} // namespace pelvor::report
