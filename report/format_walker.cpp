/*
 * Walks a format's descriptors and hands out one data descriptor for each item the caller has.
 * Between two of them advance() owes blanks to the record and runs the passes of groups; at the
 * format's end nextDataEdit passes the record to the sink and goes on from the reversion point.
 * Once stopped_ is set, no further descriptor is handed out.
 */
#include "report/format_walker.hpp"

#include <algorithm>

namespace pelvor::report {

template <class Descriptors> bool BasicFormatWalker<Descriptors>::nextDataEdit(DataEdit& edit) {
    if (stopped_) {
        return false;
    }
    // A descriptor repeated 3 times is read once: the first call leaves 2, and the next two calls
    // are served here without moving position_.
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
        // Blanks owed after the last field are cancelled, so they do not go out with the record.
        record_.setPendingBlanks(0);
        sink_.putRecord(record_.chars());
        record_.clear();
        position_ = reversionPoint_;
        depth_ = 0;
        reverted = true;
    }
}

template <class Descriptors> void BasicFormatWalker<Descriptors>::finish() {
    // With repeats left, the walk already stands at a data descriptor that has no item, so nothing
    // after it may take effect.
    if (!stopped_ && repeatLeft_ == 0) {
        advance();
    }
    stopped_ = true;
}

template <class Descriptors>
typename BasicFormatWalker<Descriptors>::Stop BasicFormatWalker<Descriptors>::advance() {
    for (;;) {
        Descriptor descriptor;
        if (!readDescriptor(format_, position_, descriptor)) {
            return Stop::malformed;
        }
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
            // Checked before openGroup stores into groups_, which would otherwise be indexed past
            // its depth limit.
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
    // position_ is already past the opening descriptor here, so a new pass starts at the group's
    // first inner one.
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

// The member templates are defined only here, so each descriptor source needs its instantiation
// below to link.
template class BasicFormatWalker<Format>;
template class BasicFormatWalker<DecodedFormat>;

} // namespace pelvor::report
