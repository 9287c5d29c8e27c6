#pragma once
// A constant format: its byte code, and the same descriptors decoded and checked when the program
// is compiled.
//
// The check finds, ahead of time, everything that would keep a walk from serving any number of
// items into whole records. A constant format with such a flaw does not compile; the message of
// the static assertion names the flaw:
//   - groups nested deeper than a walk holds open;
//   - bytes that end within a descriptor or before an end, or a reversion point before the format
//     or within a descriptor;
//   - a code that is no descriptor, or bytes after the end;
//   - a ) with no group open, from the first descriptor or from the reversion point, or a group
//     still open at the end;
//   - no data descriptor from the reversion point to the end: a walk that reverts would stop there
//     and drop every further item;
//   - a record longer than the record holds: its characters past the capacity would be dropped.
// All but the last are the flaws the decoder finds (decoded_format.hpp) as it decodes the format
// for the walk; the record's length is summed over the decoding. A statement walking a constant
// format therefore never meets a stop and every field it places fits in the record
// (format_walker.hpp, record.hpp), and the check costs a run nothing.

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

// The columns of one stretch of the decoding, from `start` to its end or stop, every group with
// all its passes. Not a walk: the decoder has already decided the stretch's structure (no )
// without its group, none deeper than a walk holds, one still open at the end closed there), and
// only the widths are summed, by multiplying, which a walk item by item could not do for
// 2147483647(2147483647A0) in any time.
constexpr Columns stretchColumns(DecodedFormat format, std::size_t start) {
    std::array<Columns, maxGroupDepth + 1> open{};
    std::array<std::uint64_t, maxGroupDepth + 1> passes{};
    std::size_t depth = 0;
    for (std::size_t k = start; k < format.size(); ++k) {
        const Descriptor& d = format[k];
        const auto repeat = static_cast<std::uint64_t>(std::max<std::int64_t>(d.repeat, 1));
        const auto w = static_cast<std::uint64_t>(atLeastZero(d.parameters[0]));
        switch (d.code) {
        case code::A:
        case code::I:
        case code::F:
        case code::E:
            append(open[depth], repeated({w, w}, repeat));
            break;
        case code::X:
            append(open[depth], {saturatingProduct(repeat, w), 0});
            break;
        case code::groupOpen:
            ++depth;
            open[depth] = {};
            passes[depth] = repeat;
            break;
        case code::groupClose:
            --depth;
            append(open[depth], repeated(open[depth + 1], passes[depth + 1]));
            break;
        default:
            // The end, with any group still open closed there, or a stop.
            while (depth > 0) {
                --depth;
                append(open[depth], open[depth + 1]);
            }
            return open[0];
        }
    }
    return open[0];
}

} // namespace detail

// The longest record a walk of the format can complete, in characters: from the first descriptor,
// or from the reversion point, to the end, every group with all its passes.
constexpr std::uint64_t longestRecord(DecodedFormat format) {
    std::uint64_t longest = detail::stretchColumns(format, 0).toLastField;
    for (const Descriptor& d : format) {
        if (d.code == code::end) {
            longest =
                std::max(longest, detail::stretchColumns(format, d.reversionPoint).toLastField);
        }
    }
    return longest;
}

// The first flaw of a decoding: the decoder's, else a record too long.
template <std::size_t N> constexpr FormatFlaw formatFlaw(const DecodedDescriptors<N>& decoded) {
    if (const FormatFlaw flaw = decoded.firstFlaw(); flaw != FormatFlaw::none) {
        return flaw;
    }
    if (longestRecord(decoded.format()) > Record::capacity) {
        return FormatFlaw::recordTooLong;
    }
    return FormatFlaw::none;
}

// The decoding of a constant byte code, which compiles only without flaws.
template <const auto& bytes> struct CheckedFormat {
    static constexpr auto decoded = decodeFormat<decodedRoom<bytes>()>(bytes);
    static constexpr FormatFlaw flaw = formatFlaw(decoded);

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
