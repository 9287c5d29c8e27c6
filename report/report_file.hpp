#pragma once
// The report file "pelvor.doc" (unit 20): its opening, its buffer and its closing.
//
// Records go whole into the 1024-byte reportBuffer, each followed by CR LF; the buffer goes to the
// file in whole 1024-byte blocks as it fills and the rest at the close. An existing file is cut to
// length 0 at the first write statement, so an old, longer file keeps none of its bytes.

#include <string_view>

namespace pelvor::report {

// A string literal, so the name is also the null-terminated path the platform opens.
inline constexpr char reportFileName[] = "pelvor.doc";
inline constexpr std::size_t reportBufferSize = 1024;

// Connects unit 20 to "pelvor.doc": creates it when missing; otherwise opens it read-write without
// truncating it, falling back to read-only and then write-only. A FIFO is opened write-only, and
// without a reader the open fails: the table never goes into a pipe nobody reads.
void openReportFile();

// At the start of every write statement to unit 20: the first one cuts an existing file.
void beginReportStatement();

// Stores one record and its CR LF into the buffer, writing out full blocks as it goes.
void storeReportRecord(std::string_view record);

// Writes out what the buffer holds, closes the file and keeps it. Does nothing when closed.
void closeReportFile();

} // namespace pelvor::report
