/*
 * Turns one output item into the characters of its field and appends them to the record. editItem
 * picks the editor from the descriptor's code and the item's kind. The numeric editors work out
 * the full length before they append anything, so a number too wide for its field leaves asterisks
 * and never a part of itself. The two real editors share the digit string of realDigits, rounded
 * to the places shown, and appendDigits, which pads it with zeros.
 */
#include "report/field_editors.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "report/real_digits.hpp"

namespace pelvor::report {

namespace {

// A negative parameter counts as zero. The result is 64 bits wide so that sums of widths and digit
// counts below cannot overflow.
std::int64_t atLeastZero(std::int32_t parameter) {
    return std::max<std::int32_t>(parameter, 0);
}

void asterisks(const DataEdit& edit, Record& record) {
    record.appendRepeated('*', atLeastZero(edit.w));
}

// Positions from to last (1-based, inclusive) of the digit string, positions past its end as
// zeros; the zeros go in one run, so a huge d costs no more than the record's capacity.
void appendDigits(const RealDigits& r, std::int64_t from, std::int64_t last, Record& record) {
    // With 3 digits held, positions 2 to 5 give digits 2 and 3 and then 5 - 3 = 2 zeros; positions
    // 5 to 6 give no digit and 6 - 4 = 2 zeros.
    const std::int64_t lastOwn = std::min<std::int64_t>(last, r.count);
    if (from <= lastOwn) {
        record.append(std::string_view(r.digits.data() + (from - 1),
                                       static_cast<std::size_t>(lastOwn - from + 1)));
    }
    record.appendRepeated('0', last - std::max(from - 1, lastOwn));
}

} // namespace

// Text never turns into asterisks: "abc" in width 5 gets two blanks before it, in width 2 it is
// cut to "ab".
void editText(std::string_view text, const DataEdit& edit, Record& record) {
    const auto w = static_cast<std::size_t>(atLeastZero(edit.w));
    if (w >= text.size()) {
        record.appendRepeated(' ', static_cast<std::int64_t>(w - text.size()));
        record.append(text);
    } else {
        record.append(text.substr(0, w));
    }
}

void editInteger(std::int32_t value, const DataEdit& edit, Record& record) {
    const std::int64_t w = atLeastZero(edit.w);
    const std::int64_t minimumDigits = atLeastZero(edit.d);
    // Ten digits hold the largest magnitude, 2147483648.
    std::array<char, 10> digits{};
    // Zero has no digits of its own: it shows only the zeros that d asks for, and with d = 0 the
    // field is all blanks.
    std::int64_t ownDigits = 0;
    if (value != 0) {
        // Widened before abs, as the lowest 32-bit value has no positive counterpart in 32 bits.
        const auto magnitude = static_cast<std::uint32_t>(std::abs(std::int64_t{value}));
        ownDigits = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr -
                    digits.data();
    }
    // -7 with w = 5 and d = 3: one digit of its own, three shown, length 4, so the field is "
    // -007".
    const std::int64_t shownDigits = std::max(ownDigits, minimumDigits);
    const std::int64_t length = (value < 0 ? 1 : 0) + shownDigits;
    if (length > w) {
        asterisks(edit, record);
        return;
    }
    record.appendRepeated(' ', w - length);
    if (value < 0) {
        record.append('-');
    }
    record.appendRepeated('0', shownDigits - ownDigits);
    record.append(std::string_view(digits.data(), static_cast<std::size_t>(ownDigits)));
}

void editFixed(double value, const DataEdit& edit, Record& record) {
    if (!std::isfinite(value)) {
        asterisks(edit, record);
        return;
    }
    const std::int64_t w = atLeastZero(edit.w);
    const std::int64_t d = atLeastZero(edit.d);
    RealDigits r = realDigits(value);

    // i digits stand before the point (when positive) and n digits are shown in all.
    std::int64_t i = r.exponent;
    // 3.14159 with d = 2 has i = 1 and n = 3: the digits 314, shown as "3.14".
    std::int64_t n = 0;
    if (i < -d) {
        // Not even the last place after the point is reached: the value shows as zero.
        r.count = 0;
        r.negative = false;
        i = -d;
    } else {
        n = i + d;
        // A carry adds a digit in front: 9.996 with d = 2 goes from i = 1, n = 3 to i = 2, n = 4
        // and shows "10.00".
        if (roundDigits(r, std::min<std::int64_t>(n, RealDigits::maxDigits))) {
            ++i;
            ++n;
        }
    }
    // Only possible with d = 0, where a bare point would be left: 0.3 shows "0.". With places
    // after the point no zero is put before it: 0.5 with d = 2 is ".50".
    const bool zeroBeforePoint = i == 0 && n == 0;
    const std::int64_t length =
        (r.negative ? 1 : 0) + std::max<std::int64_t>(i, 0) + (zeroBeforePoint ? 1 : 0) + 1 + d;
    if (length > w) {
        asterisks(edit, record);
        return;
    }

    record.appendRepeated(' ', w - length);
    if (r.negative) {
        record.append('-');
    }
    if (i > 0) {
        appendDigits(r, 1, i, record);
    }
    if (zeroBeforePoint) {
        record.append('0');
    }
    record.append('.');
    // 0.00123 with d = 4 has i = -2 and n = 2: two zeros, then 12, giving ".0012".
    if (i < 0) {
        record.appendRepeated('0', -i);
        appendDigits(r, 1, n, record);
    } else {
        appendDigits(r, i + 1, n, record);
    }
}

void editExponent(double value, const DataEdit& edit, Record& record) {
    if (!std::isfinite(value)) {
        asterisks(edit, record);
        return;
    }
    const std::int64_t w = atLeastZero(edit.w);
    const std::int64_t d = atLeastZero(edit.d);
    const std::int64_t e = atLeastZero(edit.e);
    RealDigits r = realDigits(value);
    // Rounded first, so that the exponent's text is made from r as the rounding leaves it.
    roundDigits(r, d);

    std::array<char, 4> exponentText{};
    const auto exponentDigits =
        std::to_chars(exponentText.data(), exponentText.data() + exponentText.size(),
                      std::abs(r.exponent))
            .ptr -
        exponentText.data();
    // The letter E makes way for one more exponent digit; past that the field cannot hold it.
    if (exponentDigits > e + 1) {
        asterisks(edit, record);
        return;
    }
    const bool letter = exponentDigits <= e;
    // The field is equally long either way. With e = 2, exponent 5 ends in "E+05" and exponent 101
    // in "+101", four characters each.
    const std::int64_t shownDigits = letter ? e : e + 1;
    const std::int64_t length = (r.negative ? 1 : 0) + 1 + d + (letter ? 1 : 0) + 1 + shownDigits;
    if (length > w) {
        asterisks(edit, record);
        return;
    }

    record.appendRepeated(' ', w - length);
    if (r.negative) {
        record.append('-');
    }
    record.append('.');
    appendDigits(r, 1, d, record);
    if (letter) {
        record.append('E');
    }
    record.append(r.exponent < 0 ? '-' : '+');
    record.appendRepeated('0', shownDigits - exponentDigits);
    record.append(std::string_view(exponentText.data(), static_cast<std::size_t>(exponentDigits)));
}

// An item whose kind does not fit the descriptor, such as an integer under F, fills the field with
// asterisks.
void editItem(const OutputItem& item, const DataEdit& edit, Record& record) {
    using Kind = OutputItem::Kind;
    if (edit.code == code::A && item.kind == Kind::text) {
        editText(item.text, edit, record);
    } else if (edit.code == code::I && item.kind == Kind::integer) {
        editInteger(item.integer, edit, record);
    } else if (edit.code == code::F && item.kind == Kind::real) {
        editFixed(item.real, edit, record);
    } else if (edit.code == code::E && item.kind == Kind::real) {
        editExponent(item.real, edit, record);
    } else {
        asterisks(edit, record);
    }
}

} // namespace pelvor::report
