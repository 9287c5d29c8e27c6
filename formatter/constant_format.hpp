#pragma once
// A constant format: its byte code, and the same descriptors decoded and checked when the program
// is compiled.
//
// The check finds, ahead of time, everything that would keep a walk from serving any number of
// items into whole records. A constant format with such a flaw does not compile; the message of
// the static assertion names the flaw:
//   - groups nested deeper than a walk holds open;
//   - a byte code that does not decode into descriptors that walk as it does (decoded_format.hpp);
//   - a code that is no descriptor, or an end before the last descriptor;
//   - a ) with no group open, from the first descriptor or from the reversion point, or a group
//     still open at the end;
//   - no data descriptor from the reversion point to the end: a walk that reverts would stop there
//     and drop every further item;
//   - a record longer than the record holds: its characters past the capacity would be dropped.
// A statement walking a constant format therefore never takes the walker's stop for a malformed
// format (format_walker.hpp), and the check costs a run nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "formatter/decoded_format.hpp"
#include "formatter/format.hpp"
#include "formatter/record.hpp"

namespace pelvor::formatter {

struct ConstantFormat {
    Format bytes;
    DecodedFormat decoded;
};

// The flaws of a format, in the order the check looks for them.
enum class FormatFlaw {
    none,
    nestedTooDeep,
    undecodable,
    unknownDescriptor,
    unbalancedGroups,
    reversionWithoutData,
    recordTooLong,
};

namespace detail {

inline constexpr std::uint64_t unbounded = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > unbounded - b ? unbounded : a + b;
}

constexpr std::uint64_t saturatingProduct(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > unbounded / b ? unbounded : a * b;
}

// The columns a stretch of descriptors takes in a record: all of them, and those up to the end of
// its last field. Blanks owed after the last field never reach the record.
struct Columns {
    std::uint64_t all = 0;
    std::uint64_t toLastField = 0;
};

constexpr void append(Columns& to, Columns more) {
    if (more.toLastField > 0) {
        to.toLastField = saturatingSum(to.all, more.toLastField);
    }
    to.all = saturatingSum(to.all, more.all);
}

// times >= 1.
constexpr Columns repeated(Columns once, std::uint64_t times) {
    const std::uint64_t before = saturatingProduct(once.all, times - 1);
    return {saturatingSum(before, once.all),
            once.toLastField == 0 ? 0 : saturatingSum(before, once.toLastField)};
}

constexpr std::uint64_t atLeastZero(std::int32_t n) {
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

// A walk from one descriptor to the end, every group with all its passes.
struct Stretch {
    bool balanced = false; // no ) without a group opened in the stretch, none left open
    bool data = false;     // it holds a data descriptor
    Columns columns;
};

constexpr Stretch walkToEnd(DecodedFormat format, std::size_t start) {
    std::array<Columns, maxGroupDepth + 1> open{};
    std::array<std::uint64_t, maxGroupDepth + 1> passes{};
    std::size_t depth = 0;
    Stretch stretch;
    for (std::size_t k = start; k < format.size(); ++k) {
        const Descriptor& d = format[k];
        const auto repeat = static_cast<std::uint64_t>(std::max<std::int64_t>(d.repeat, 1));
        const std::uint64_t w = atLeastZero(d.parameters[0]);
        switch (d.code) {
        case code::A:
        case code::I:
        case code::F:
        case code::E:
            stretch.data = true;
            append(open[depth], repeated({w, w}, repeat));
            break;
        case code::X:
            append(open[depth], {saturatingProduct(repeat, w), 0});
            break;
        case code::groupOpen:
            if (depth == maxGroupDepth) {
                return stretch;
            }
            ++depth;
            open[depth] = {};
            passes[depth] = repeat;
            break;
        case code::groupClose:
            if (depth == 0) {
                return stretch;
            }
            --depth;
            append(open[depth], repeated(open[depth + 1], passes[depth + 1]));
            break;
        case code::end:
            stretch.balanced = depth == 0;
            stretch.columns = open[0];
            return stretch;
        default:
            return stretch;
        }
    }
    return stretch;
}

constexpr bool isDescriptor(std::uint8_t c) {
    return isData(c) || c == code::X || c == code::groupOpen || c == code::groupClose ||
           c == code::end;
}

// The deepest nesting of groups in the byte code, as far as it can be read.
constexpr std::size_t groupDepth(Format format) {
    std::size_t deepest = 0;
    std::size_t depth = 0;
    std::size_t position = 0;
    Descriptor d;
    while (readDescriptor(format, position, d)) {
        if (d.code == code::groupOpen) {
            deepest = std::max(deepest, ++depth);
        } else if (d.code == code::groupClose && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

} // namespace detail

// The longest record a walk of the format can complete, in characters: from the first descriptor,
// or from the reversion point, to the end, every group with all its passes. For a format
// without flaws of structure.
constexpr std::uint64_t longestRecord(DecodedFormat format) {
    if (format.empty()) {
        return 0;
    }
    const std::size_t reversion = format.back().reversionPoint;
    return std::max(detail::walkToEnd(format, 0).columns.toLastField,
                    detail::walkToEnd(format, reversion).columns.toLastField);
}

// The first flaw of a byte code and its decoding.
template <std::size_t N>
constexpr FormatFlaw formatFlaw(Format bytes, const DecodedDescriptors<N>& decoded) {
    if (detail::groupDepth(bytes) > maxGroupDepth) {
        return FormatFlaw::nestedTooDeep;
    }
    if (!decoded.faithful) {
        return FormatFlaw::undecodable;
    }
    const DecodedFormat format = decoded.format();
    for (std::size_t k = 0; k < format.size(); ++k) {
        const std::uint8_t c = format[k].code;
        if (!detail::isDescriptor(c) || (c == code::end) != (k + 1 == format.size())) {
            return FormatFlaw::unknownDescriptor;
        }
    }
    const detail::Stretch whole = detail::walkToEnd(format, 0);
    const detail::Stretch reverted = detail::walkToEnd(format, format.back().reversionPoint);
    if (!whole.balanced || !reverted.balanced) {
        return FormatFlaw::unbalancedGroups;
    }
    if (!reverted.data) {
        return FormatFlaw::reversionWithoutData;
    }
    if (longestRecord(format) > Record::capacity) {
        return FormatFlaw::recordTooLong;
    }
    return FormatFlaw::none;
}

// The decoding of a constant byte code, which compiles only without flaws.
template <const auto& bytes> struct CheckedFormat {
    static constexpr auto decoded = decodeFormat<descriptorCount(bytes)>(bytes);
    static constexpr FormatFlaw flaw = formatFlaw(bytes, decoded);

    static_assert(flaw != FormatFlaw::nestedTooDeep,
                  "constant format: groups nested deeper than a walk holds open");
    static_assert(flaw != FormatFlaw::undecodable,
                  "constant format: its byte code does not decode as it is walked");
    static_assert(flaw != FormatFlaw::unknownDescriptor,
                  "constant format: a code that is no descriptor, or an end before the last");
    static_assert(flaw != FormatFlaw::unbalancedGroups,
                  "constant format: a ) with no group open, or a group open at the end");
    static_assert(flaw != FormatFlaw::reversionWithoutData,
                  "constant format: no data descriptor from the reversion point to the end");
    static_assert(flaw != FormatFlaw::recordTooLong,
                  "constant format: a record longer than the record buffer holds");
};

// A constant format of the byte code in bytes, an array of static storage.
template <const auto& bytes> consteval ConstantFormat constantFormat() {
    return {bytes, CheckedFormat<bytes>::decoded.format()};
}

} // namespace pelvor::formatter
