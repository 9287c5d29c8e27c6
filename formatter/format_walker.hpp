#pragma once
// The walk over a Format's descriptors for the items of one formatted statement.
//
// One verb: give the next data descriptor for an item, with the blanks owed in front of its field
// and whether a record was completed on the way. On the way the walker carries out every control
// descriptor itself: nX owes n blanks, r( and ) run a group r times (the open groups sit on a
// small fixed stack), and the end, when an item is still waiting, completes the record and
// continues at the reversion point with no group open and nothing owed, so a group reached there
// starts afresh with its full pass count. After the last item the walk goes no further: what it
// would still carry out before the next data descriptor or the end can only owe blanks, which a
// record never shows at its end.
//
// The descriptors are the decoding of a format the check finds no flaw in (constant_format.hpp):
// a constant format's, checked when the program is compiled. Such a decoding holds no stop, no )
// without its group, no group deeper than the stack, no stretch from a reversion point without a
// data descriptor and no record longer than a record holds, so the walk needs no check of its own
// for any of them and serves every item. An X count below 0 counts as 0.
//
// The walker touches nothing but itself, so a constant format is walked when the program is
// compiled (format_records.hpp), and a statement only follows the steps.
//
// Every walk is bounded by the format's length: a pass of a group that reaches no data descriptor
// is not repeated, its remaining passes only owe their blanks.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formatter/decoded_format.hpp"
#include "formatter/field_editors.hpp"
#include "formatter/format.hpp"
#include "formatter/record.hpp"

namespace pelvor::formatter {

// What a statement does for one item: complete the record first when the walk reverted, owe the
// blanks, and render the item with the edit.
struct WalkStep {
    DataEdit edit;
    std::int64_t blanks = 0; // at most a record's capacity
    bool newRecord = false;
};

class FormatWalker {
public:
    static constexpr std::size_t maxGroupDepth = formatter::maxGroupDepth;

    constexpr explicit FormatWalker(DecodedFormat format) : format_(format) {}

    // The step for the next item.
    constexpr WalkStep next();

    // The blanks owed since the last step, up to the next data descriptor or the end: what a
    // statement of no more items drops.
    constexpr std::int64_t owedAtTheEnd();

private:
    enum class Stop { data, end };

    struct Group {
        std::size_t restart; // just after the group's r(
        std::int64_t passesLeft;
        std::uint64_t dataEditsAtPassStart;
        std::int64_t blanksAtPassStart;
    };

    constexpr Stop advance();
    // The owed count saturates at the record's capacity: blanks beyond it could never be placed.
    constexpr void owe(std::int64_t blanks) {
        constexpr auto most = static_cast<std::int64_t>(Record::capacity);
        owed_ = std::min(owed_ + std::clamp<std::int64_t>(blanks, 0, most), most);
    }

    DecodedFormat format_;
    std::size_t position_ = 0;
    std::size_t reversionPoint_ = 0;
    DataEdit current_{};
    std::int64_t repeatLeft_ = 0;
    std::uint64_t dataEdits_ = 0;
    std::int64_t owed_ = 0;
    std::array<Group, maxGroupDepth> groups_{}; // those below depth_ are open
    std::size_t depth_ = 0;
};

constexpr WalkStep FormatWalker::next() {
    bool reverted = false;
    if (repeatLeft_ == 0) {
        while (advance() == Stop::end) {
            // The end: the record is complete, and the walk goes on at the reversion point.
            reverted = true;
            owed_ = 0;
            position_ = reversionPoint_;
            depth_ = 0;
        }
    }
    --repeatLeft_;
    const WalkStep step{current_, owed_, reverted};
    owed_ = 0;
    return step;
}

constexpr std::int64_t FormatWalker::owedAtTheEnd() {
    if (repeatLeft_ == 0) {
        advance();
    }
    return owed_;
}

constexpr FormatWalker::Stop FormatWalker::advance() {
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
            owe(descriptor.repeat * std::max<std::int64_t>(p[0], 0));
            break;
        case code::groupOpen:
            groups_[depth_++] = {position_, descriptor.repeat, dataEdits_, owed_};
            break;
        case code::groupClose: {
            Group& group = groups_[depth_ - 1];
            --group.passesLeft;
            if (group.passesLeft <= 0) {
                --depth_;
            } else if (dataEdits_ == group.dataEditsAtPassStart) {
                // A pass that reached no data descriptor: every further pass would do the same
                // and only owe the same blanks again. (The owed count saturates, which makes no
                // difference to a record.)
                owe(group.passesLeft * (owed_ - group.blanksAtPassStart));
                --depth_;
            } else {
                group.dataEditsAtPassStart = dataEdits_;
                group.blanksAtPassStart = owed_;
                position_ = group.restart;
            }
            break;
        }
        default:
            // The end: a checked decoding holds no stop.
            reversionPoint_ = descriptor.reversionPoint;
            return Stop::end;
        }
    }
}

// The steps of a walk for out.size() items, in order.
constexpr void walkSteps(DecodedFormat format, std::span<WalkStep> out) {
    FormatWalker walker(format);
    for (WalkStep& step : out) {
        step = walker.next();
    }
}

} // namespace pelvor::formatter
