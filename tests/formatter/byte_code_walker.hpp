#pragma once
// The tests' model of a walk: the byte code read where it stands, one descriptor at a time, and
// every malformed byte code, control descriptor and group carried out as it is met. The formatter
// itself walks only decoded descriptors (formatter/format_walker.hpp), and its decoder decides
// ahead of the walk what a malformed byte code does; a walk of the decoding must log what this
// model logs, for any bytes.
//
// The rules, as the model follows them: nX owes n blanks (an X count below 0 counts as 0), r( and
// ) run a group r times (a pass that reaches no data descriptor is not repeated, its remaining
// passes only owe their blanks), and the end, when an item is still waiting, completes the record
// and continues at the reversion point with no group open. The walk stops at a byte past the
// format's end, a code that is none of A, I, F, E, X, r(, ) and the end, a ) without an open
// group, more open groups than 16, or a reversion point that leads to the end again without a
// data descriptor.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "formatter/decoded_format.hpp"
#include "formatter/field_editors.hpp"
#include "formatter/format.hpp"
#include "formatter/record.hpp"
#include "formatter/record_sink.hpp"

namespace pelvor::testing {

using namespace formatter;

class ByteCodeWalker {
public:
    static constexpr std::size_t maxGroupDepth = formatter::maxGroupDepth;

    // The walker completes records into sink on reversion; the record is the statement's.
    ByteCodeWalker(Format format, Record& record, RecordSink& sink)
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

    Format format_;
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

inline bool ByteCodeWalker::nextDataEdit(DataEdit& edit) {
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

inline void ByteCodeWalker::finish() {
    if (!stopped_ && repeatLeft_ == 0) {
        advance();
    }
    stopped_ = true;
}

inline ByteCodeWalker::Stop ByteCodeWalker::advance() {
    Descriptor scratch;
    for (;;) {
        if (!readDescriptor(format_, position_, scratch)) {
            return Stop::malformed;
        }
        const Descriptor& descriptor = scratch;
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

inline void ByteCodeWalker::openGroup(std::int64_t passes) {
    groups_[depth_++] = {position_, passes, dataEdits_, record_.pendingBlanks()};
}

inline void ByteCodeWalker::closeGroup() {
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

} // namespace pelvor::testing
