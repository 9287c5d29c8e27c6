#pragma once
// The walk over a Format's own bytes for the items of one formatted statement.
//
// For each item in turn, the next data descriptor, with the blanks owed in front of its field and
// whether a record was completed on the way. The walk reads one descriptor at a time where it
// stands and carries out the control descriptors itself: nX owes n blanks, r( and ) run a group r
// times (the open groups on a small fixed stack), and the end, met while an item waits, completes
// the record and goes on at the reversion point with no group open and nothing owed, so a group
// met there starts afresh. After the last item the walk goes no further: what it would still carry
// out can only owe blanks, which a record never shows at its end.
//
// The format is one the check finds sound (constant_format.hpp), so the walk checks nothing. A
// pass of a group that reaches no data descriptor is not repeated, its further passes only owe
// its blanks: every walk is bounded by the format's length and the items. The walk touches
// nothing but its own state, so a constant format's statements are walked when the program is
// compiled, and tests and fuzzers walk any sound format at run time with the same code.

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

inline constexpr std::size_t maxGroupDepth = 16;

// The steps of a walk for out.size() items, in order.
constexpr void walkSteps(Format format, std::span<WalkStep> out) {
    struct Group {
        std::size_t restart; // just after the group's r(
        std::int64_t passesLeft;
        std::uint64_t dataAtPassStart;
        std::int64_t owedAtPassStart;
    };
    std::size_t position = 0;
    DataEdit current{};
    std::int64_t repeatLeft = 0;
    std::uint64_t dataEdits = 0;
    std::int64_t owed = 0;
    std::array<Group, maxGroupDepth> groups{}; // those below depth are open
    std::size_t depth = 0;
    // The owed count saturates at the record's capacity: blanks beyond it could never be placed.
    auto owe = [&owed](std::int64_t blanks) {
        constexpr auto most = static_cast<std::int64_t>(Record::capacity);
        owed = std::min(owed + std::min(blanks, most), most);
    };
    for (WalkStep& step : out) {
        bool reverted = false;
        while (repeatLeft == 0) {
            Descriptor d;
            readDescriptor(format, position, d);
            const auto& p = d.parameters;
            switch (d.code) {
            case code::A:
            case code::I:
            case code::F:
            case code::E:
                current = {d.code, p[0], p[1], p[2]};
                repeatLeft = d.repeat;
                ++dataEdits;
                break;
            case code::X:
                owe(d.repeat * atLeastZero(p[0]));
                break;
            case code::groupOpen:
                groups[depth++] = {position, d.repeat, dataEdits, owed};
                break;
            case code::groupClose: {
                Group& group = groups[depth - 1];
                if (--group.passesLeft <= 0) {
                    --depth;
                } else if (dataEdits == group.dataAtPassStart) {
                    owe(group.passesLeft * (owed - group.owedAtPassStart));
                    --depth;
                } else {
                    group.dataAtPassStart = dataEdits;
                    group.owedAtPassStart = owed;
                    position = group.restart;
                }
                break;
            }
            default: // the end
                reverted = true;
                owed = 0;
                position = d.reversionPoint;
                depth = 0;
                break;
            }
        }
        --repeatLeft;
        step = {current, owed, reverted};
        owed = 0;
    }
}

} // namespace pelvor::formatter
