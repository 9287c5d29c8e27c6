#pragma once
// A constant format: a byte code checked when the program is compiled, and the walk of each of its
// statements (format_walker.hpp), made then too and only followed at run time
// (format_records.hpp). What the check refuses does not compile, the static assertion saying why:
//   - "a malformed byte code": the bytes end within a descriptor or before an end, a code is no
//     descriptor, a ) has no group open, groups nest deeper than a walk holds, one is open at the
//     end, bytes follow the end, or the reversion point is not the first byte of a descriptor at
//     the outermost level;
//   - "no data descriptor from the reversion point to the end": a statement with items left at
//     the end would loop there without data;
//   - "a record of the statement longer than the record holds", counted on the statement's walk:
//     what lies past the record's capacity would be dropped.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formatter/format.hpp"
#include "formatter/format_walker.hpp"
#include "formatter/record.hpp"

namespace pelvor::formatter {

enum class FormatCheck { sound, malformed, loopsWithoutData };

// Reads the descriptors in the order of the bytes: whole and known, groups balanced, the end last.
// The reversion point must be where a descriptor begins at the outermost level, with a data
// descriptor between it and the end. The end being last, its reversion point is told by the
// format's last two bytes.
constexpr FormatCheck checkFormat(Format bytes) {
    const std::size_t size = bytes.size();
    const std::size_t back = size < 3 ? size : bytes[size - 2] | std::size_t{bytes[size - 1]} << 8;
    const std::size_t reversionPoint = back + 2 > size ? size : size - 2 - back;
    bool reached = false;
    bool data = false;
    std::size_t position = 0;
    std::size_t depth = 0;
    Descriptor d;
    do {
        reached = reached || (depth == 0 && position == reversionPoint);
        if (!readDescriptor(bytes, position, d) ||
            (d.code == code::groupOpen && ++depth > maxGroupDepth) ||
            (d.code == code::groupClose && depth-- == 0) ||
            (!code::isData(d.code) && d.code != code::X && d.code != code::groupOpen &&
             d.code != code::groupClose && d.code != code::end)) {
            return FormatCheck::malformed;
        }
        data = data || (reached && code::isData(d.code));
    } while (d.code != code::end);
    if (depth != 0 || position != size || !reached) {
        return FormatCheck::malformed;
    }
    return data ? FormatCheck::sound : FormatCheck::loopsWithoutData;
}

// The longest record a walk's steps make, placed as the record places it: the blanks owed in
// front of a field go in with it, and a field of no width places nothing.
constexpr std::uint64_t longestRecord(std::span<const WalkStep> steps) {
    std::uint64_t longest = 0;
    std::uint64_t length = 0;
    std::uint64_t owed = 0;
    for (const WalkStep& step : steps) {
        length = step.newRecord ? 0 : length;
        owed = (step.newRecord ? 0 : owed) + static_cast<std::uint64_t>(step.blanks);
        if (const auto w = static_cast<std::uint64_t>(atLeastZero(step.edit.w)); w > 0) {
            length += owed + w;
            owed = 0;
        }
        longest = std::max(longest, length);
    }
    return longest;
}

// The byte code in `bytes`, an array of static storage, as a constant format.
template <const auto& bytes> consteval Format constantFormat() {
    constexpr FormatCheck check = checkFormat(bytes);
    static_assert(check != FormatCheck::malformed, "constant format: a malformed byte code");
    static_assert(check != FormatCheck::loopsWithoutData,
                  "constant format: no data descriptor from the reversion point to the end");
    return bytes;
}

template <const Format& format, std::size_t n> consteval std::array<WalkStep, n> checkedWalk() {
    constexpr std::array<WalkStep, n> steps = [] {
        std::array<WalkStep, n> s{};
        // A format the check refuses has failed to compile already (constantFormat).
        if (checkFormat(format) == FormatCheck::sound) {
            walkSteps(format, s);
        }
        return s;
    }();
    static_assert(longestRecord(steps) <= Record::capacity,
                  "constant format: a record of the statement longer than the record holds");
    return steps;
}

// The walk of a constant format for a statement of n items, made when the program is compiled.
template <const Format& format, std::size_t n>
inline constexpr std::array<WalkStep, n> constantWalk = checkedWalk<format, n>();

} // namespace pelvor::formatter
