#pragma once
// The walk over a Format's own bytes for the items of one formatted statement.
//
// One verb: the next data descriptor for an item, with the blanks owed in front of its field and
// whether a record was completed on the way. The walker reads one descriptor at a time where it
// stands and carries out the control descriptors itself: nX owes n blanks, r( and ) run a group r
// times (the open groups on a small fixed stack), and the end, met while an item waits, completes
// the record and goes on at the reversion point with no group open and nothing owed, so a group
// met there starts afresh. After the last item the walk goes no further: what it would still carry
// out can only owe blanks, which a record never shows at its end.
//
// The format is one the check finds sound (constant_format.hpp), so the walk checks nothing. A
// pass of a group that reaches no data descriptor is not repeated, its further passes only owe
// its blanks: every walk is bounded by the format's length and the items. The walker touches
// nothing but itself, so a constant format's statements are walked when the program is compiled,
// and tests and fuzzers walk any sound format at run time with the same code.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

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
    static constexpr std::size_t maxGroupDepth = 16;

    constexpr explicit FormatWalker(Format format) : format_(format) {}

    // The step for the next item.
    constexpr WalkStep next();

private:
    struct Group {
        std::size_t restart; // just after the group's r(
        std::int64_t passesLeft;
        std::uint64_t dataAtPassStart;
        std::int64_t owedAtPassStart;
    };

    // The owed count saturates at the record's capacity: blanks beyond it could never be placed.
    constexpr void owe(std::int64_t blanks) {
        constexpr auto most = static_cast<std::int64_t>(Record::capacity);
        owed_ = std::min(owed_ + std::min(blanks, most), most);
    }

    Format format_;
    std::size_t position_ = 0;
    DataEdit current_{};
    std::int64_t repeatLeft_ = 0;
    std::uint64_t dataEdits_ = 0;
    std::int64_t owed_ = 0;
    std::array<Group, maxGroupDepth> groups_{}; // those below depth_ are open
    std::size_t depth_ = 0;
};

constexpr WalkStep FormatWalker::next() {
    bool reverted = false;
    while (repeatLeft_ == 0) {
        Descriptor d;
        readDescriptor(format_, position_, d);
        const auto& p = d.parameters;
        switch (d.code) {
        case code::A:
        case code::I:
        case code::F:
        case code::E:
            current_ = {d.code, p[0], p[1], p[2]};
            repeatLeft_ = d.repeat;
            ++dataEdits_;
            break;
        case code::X:
            owe(d.repeat * atLeastZero(p[0]));
            break;
        case code::groupOpen:
            groups_[depth_++] = {position_, d.repeat, dataEdits_, owed_};
            break;
        case code::groupClose: {
            Group& group = groups_[depth_ - 1];
            if (--group.passesLeft <= 0) {
                --depth_;
            } else if (dataEdits_ == group.dataAtPassStart) {
                owe(group.passesLeft * (owed_ - group.owedAtPassStart));
                --depth_;
            } else {
                group.dataAtPassStart = dataEdits_;
                group.owedAtPassStart = owed_;
                position_ = group.restart;
            }
            break;
        }
        default: // the end
            reverted = true;
            owed_ = 0;
            position_ = d.reversionPoint;
            depth_ = 0;
            break;
        }
    }
    --repeatLeft_;
    const WalkStep step{current_, owed_, reverted};
    owed_ = 0;
    return step;
}

// The steps of a walk for out.size() items, in order.
constexpr void walkSteps(Format format, std::span<WalkStep> out) {
    FormatWalker walker(format);
    for (WalkStep& step : out) {
        step = walker.next();
    }
}

} // namespace pelvor::formatter
