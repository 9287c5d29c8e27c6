#pragma once
// The walk over a Format's descriptors during one formatted statement.
//
// Two verbs: give the next data descriptor for an item, and finish the record after the last
// item. On the way the walker carries out every control descriptor itself: nX owes n blanks to
// the record, r( and ) run a group r times (the open groups sit on a small fixed stack), and the
// end, when an item is still waiting, completes the record and continues at the reversion point
// with no group open, so a group reached there starts afresh with its full pass count.
//
// The descriptors come from the byte code, read in place, or from the same format decoded ahead
// of time (decoded_format.hpp): BasicFormatWalker walks them alike. An X count
// below 0 counts as 0.
//
// A byte code read at run time may be malformed, and the walk then stops the statement instead of
// following it: a byte past the format's end, a code that is none of A, I, F, E, X, r(, ) and the
// end, a ) without an open group, more open groups than the stack holds, or a reversion point
// that leads to the end again without a data descriptor. The stop drops the statement's remaining
// items without a word: the record is completed as it stands and nothing is reported. The other
// silent drop is a record's characters past its capacity (record.hpp). A group still open at the
// end is closed at reversion. A constant format meets none of this: with any of it, it does not
// compile (constant_format.hpp).
//
// Every walk is bounded by the format's length: a pass of a group that reaches no data descriptor
// is not repeated, its remaining passes only owe their blanks.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "formatter/decoded_format.hpp"
#include "formatter/field_editors.hpp"
#include "formatter/format.hpp"
#include "formatter/record.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::formatter {

// Descriptors is Format or DecodedFormat.
template <class Descriptors> class BasicFormatWalker {
public:
    static constexpr std::size_t maxGroupDepth = formatter::maxGroupDepth;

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

    // Set whole when the group opens: a statement does not pay for clearing the stack.
    struct Group {
        std::size_t restart; // just after the group's r(
        std::int64_t passesLeft;
        std::uint64_t dataEditsAtPassStart;
        std::int64_t blanksAtPassStart;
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
    std::array<Group, maxGroupDepth> groups_; // those below depth_ are open
    std::size_t depth_ = 0;
    bool stopped_ = false;
};

// The walk itself, in the header: a statement has it inlined around its editors.
template <class Descriptors> bool BasicFormatWalker<Descriptors>::nextDataEdit(DataEdit& edit) {
    if (stopped_) {
        return false;
    }
    if (repeatLeft_ > 0) {
        --repeatLeft_;
        edit = current_;
        return true;
    }
    bool reverted = false;
    for (;;) {
        const Stop stop = advance();
        if (stop == Stop::data) {
            --repeatLeft_;
            edit = current_;
            return true;
        }
        // A second end before any data descriptor: the walk from the reversion point would
        // complete empty records for ever.
        if (stop == Stop::malformed || reverted) {
            stopped_ = true;
            return false;
        }
        record_.setPendingBlanks(0);
        sink_.putRecord(record_.chars());
        record_.clear();
        position_ = reversionPoint_;
        depth_ = 0;
        reverted = true;
    }
}

template <class Descriptors> void BasicFormatWalker<Descriptors>::finish() {
    if (!stopped_ && repeatLeft_ == 0) {
        advance();
    }
    stopped_ = true;
}

template <class Descriptors>
typename BasicFormatWalker<Descriptors>::Stop BasicFormatWalker<Descriptors>::advance() {
    Descriptor scratch;
    for (;;) {
        const Descriptor* const next = nextDescriptor(format_, position_, scratch);
        if (next == nullptr) {
            return Stop::malformed;
        }
        const Descriptor& descriptor = *next;
        const auto& p = descriptor.parameters;
        switch (descriptor.code) {
        case code::A:
        case code::I:
        case code::F:
        case code::E:
            current_ = {descriptor.code, p[0], p[1], p[2]};
            repeatLeft_ = descriptor.repeat;
            ++dataEdits_;
            return Stop::data;
        case code::X:
            record_.owe(descriptor.repeat * std::max<std::int64_t>(p[0], 0));
            break;
        case code::groupOpen:
            if (depth_ == maxGroupDepth) {
                return Stop::malformed;
            }
            openGroup(descriptor.repeat);
            break;
        case code::groupClose:
            if (depth_ == 0) {
                return Stop::malformed;
            }
            closeGroup();
            break;
        case code::end:
            reversionPoint_ = descriptor.reversionPoint;
            return Stop::end;
        default:
            return Stop::malformed;
        }
    }
}

template <class Descriptors> void BasicFormatWalker<Descriptors>::openGroup(std::int64_t passes) {
    groups_[depth_++] = {position_, passes, dataEdits_, record_.pendingBlanks()};
}

template <class Descriptors> void BasicFormatWalker<Descriptors>::closeGroup() {
    Group& group = groups_[depth_ - 1];
    --group.passesLeft;
    if (group.passesLeft <= 0) {
        --depth_;
        return;
    }
    if (dataEdits_ == group.dataEditsAtPassStart) {
        // A pass that reached no data descriptor: every further pass would do the same and only
        // owe the same blanks again. (The owed count saturates, which makes no difference to
        // a record.)
        record_.owe(group.passesLeft * (record_.pendingBlanks() - group.blanksAtPassStart));
        --depth_;
        return;
    }
    group.dataEditsAtPassStart = dataEdits_;
    group.blanksAtPassStart = record_.pendingBlanks();
    position_ = group.restart;
}

} // namespace pelvor::formatter
