#pragma once
// The walk over a Format's byte code during one formatted statement.
//
// Two verbs: give the next data descriptor for an item, and finish the record after the last
// item. On the way the walker carries out every control descriptor itself: nX owes n blanks to
// the record, r( and ) run a group r times (the open groups sit on a small fixed stack), and the
// end, when an item is still waiting, completes the record and continues at the reversion point
// with no group open, so a group reached there starts afresh with its full pass count.
//
// The descriptors come from the byte code, read in place, or from the same format decoded ahead
// of time (decoded_format.hpp): FormatWalker and DecodedFormatWalker walk them alike. An X count
// below 0 counts as 0.
//
// A malformed format stops the statement instead of being followed: a byte past the format's
// end, a code that is none of A, I, F, E, X, r(, ) and the end, a ) without an open group, more
// open groups than the stack holds, or a reversion point that leads to the end again without a
// data descriptor. Every walk is bounded by the format's length: a pass of a group that reaches
// no data descriptor is not repeated, its remaining passes only owe their blanks.

#include <array>
#include <cstddef>
#include <cstdint>

#include "report/decoded_format.hpp"
#include "report/field_editors.hpp"
#include "report/format.hpp"
#include "report/record.hpp"
#include "report/record_sink.hpp"

namespace pelvor::report {

// Descriptors is Format or DecodedFormat.
template <class Descriptors> class BasicFormatWalker {
public:
    static constexpr std::size_t maxGroupDepth = 16;

    // The walker completes records into sink on reversion; the record is the statement's.
    BasicFormatWalker(Descriptors format, Record& record, RecordSink& sink)
        : format_(format), record_(record), sink_(sink) {}

    // The descriptor for the next item. False when the format cannot serve another item: the
    // statement stops there, and its record is to be completed as it stands.
    bool nextDataEdit(DataEdit& edit);

    // After the last item: carries out the control descriptors up to the next data descriptor
    // or the end. The owed blanks are then the statement's to drop.
    void finish();

private:
    enum class Stop { data, end, malformed };

    struct Group {
        std::size_t restart = 0; // just after the group's r(
        std::int64_t passesLeft = 0;
        std::uint64_t dataEditsAtPassStart = 0;
        std::int64_t blanksAtPassStart = 0;
    };

    Stop advance();
    void openGroup(std::int64_t passes);
    void closeGroup();

    Descriptors format_;
    Record& record_;
    RecordSink& sink_;
    std::size_t position_ = 0;
    std::size_t reversionPoint_ = 0;
    DataEdit current_{};
    std::int64_t repeatLeft_ = 0;
    std::uint64_t dataEdits_ = 0;
    std::array<Group, maxGroupDepth> groups_{};
    std::size_t depth_ = 0;
    bool stopped_ = false;
};

using FormatWalker = BasicFormatWalker<Format>;
using DecodedFormatWalker = BasicFormatWalker<DecodedFormat>;

extern template class BasicFormatWalker<Format>;
extern template class BasicFormatWalker<DecodedFormat>;

} // namespace pelvor::report
