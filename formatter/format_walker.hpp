#pragma once
// The walk over a Format's descriptors during one formatted statement.
//
// Two verbs: give the next data descriptor for an item, and finish the record after the last
// item. On the way the walker carries out every control descriptor itself: nX owes n blanks to
// the record, r( and ) run a group r times (the open groups sit on a small fixed stack), and the
// end, when an item is still waiting, completes the record and continues at the reversion point
// with no group open, so a group reached there starts afresh with its full pass count.
//
// The descriptors are the decoding of a format the check finds no flaw in (constant_format.hpp):
// a constant format's, checked when the program is compiled. Such a decoding holds no stop, no )
// without its group, no group deeper than the stack, no stretch from a reversion point without a
// data descriptor and no record longer than a record holds, so the walk needs no check of its own
// for any of them and serves every item. An X count below 0 counts as 0.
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

class FormatWalker {
public:
    static constexpr std::size_t maxGroupDepth = formatter::maxGroupDepth;

    // The walker completes records into sink on reversion; the record is the statement's.
    FormatWalker(DecodedFormat format, Record& record, RecordSink& sink)
        : format_(format), record_(record), sink_(sink) {}

    // The descriptor for the next item.
    const DataEdit& nextDataEdit();

    // After the last item: carries out the control descriptors up to the next data descriptor
    // or the end. The owed blanks are then the statement's to drop.
    void finish();

private:
    enum class Stop { data, end };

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

    DecodedFormat format_;
    Record& record_;
    RecordSink& sink_;
    std::size_t position_ = 0;
    std::size_t reversionPoint_ = 0;
    DataEdit current_{};
    std::int64_t repeatLeft_ = 0;
    std::uint64_t dataEdits_ = 0;
    std::array<Group, maxGroupDepth> groups_; // those below depth_ are open
    std::size_t depth_ = 0;
};

// The walk itself, in the header: a statement has it inlined around its editors.
inline const DataEdit& FormatWalker::nextDataEdit() {
    if (repeatLeft_ > 0) {
        --repeatLeft_;
        return current_;
    }
    for (;;) {
        if (advance() == Stop::data) {
            --repeatLeft_;
            return current_;
        }
        // The end: the record is complete, and the walk goes on at the reversion point.
        record_.setPendingBlanks(0);
        sink_.putRecord(record_.chars());
        record_.clear();
        position_ = reversionPoint_;
        depth_ = 0;
    }
}

inline void FormatWalker::finish() {
    if (repeatLeft_ == 0) {
        advance();
    }
}

inline FormatWalker::Stop FormatWalker::advance() {
    for (;;) {
        const Descriptor& descriptor = format_[position_++];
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
            openGroup(descriptor.repeat);
            break;
        case code::groupClose:
            closeGroup();
            break;
        default:
            // The end: a checked decoding holds no stop.
            reversionPoint_ = descriptor.reversionPoint;
            return Stop::end;
        }
    }
}

inline void FormatWalker::openGroup(std::int64_t passes) {
    groups_[depth_++] = {position_, passes, dataEdits_, record_.pendingBlanks()};
}

inline void FormatWalker::closeGroup() {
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
