#pragma once
// The data edit descriptors A, I, F and E: each renders one item into a field of the record.
//
// Pure functions of the value and the descriptor: the only effect is the field appended to the
// record (owed blanks go in front of it, as for any character). Widths and other parameters below
// 0 count as 0. A field too narrow for its text is w asterisks (I, F, E); an A field cuts the text.

#include <cstdint>
#include <string_view>

#include "formatter/format.hpp"
#include "formatter/output_item.hpp"
#include "formatter/record.hpp"

namespace pelvor::formatter {

// One data descriptor as the format gives it.
struct DataEdit {
    std::uint8_t code = code::A; // code::A, code::I, code::F or code::E
    std::int32_t w = 0;          // field width
    std::int32_t d = 1;          // F, E: digits after the point; I: minimum digit count
    std::int32_t e = 2;          // E: exponent digits
};

// Aw: a text of L characters is w - L blanks and the text, or its first w characters.
//   "x1" A5 -> "   x1"    "Err F" A3 -> "Err"
void editText(std::string_view text, const DataEdit& edit, Record& record);

// Iw.m: "-" for a negative value and the magnitude's digits, with leading zeros up to m digits,
// right-justified. The value 0 has no digit of its own: I3 (m = 1) shows "  0", I3.0 blanks.
//   18 I3 -> " 18"    -7 I4.3 -> "-007"    1000 I3 -> "***"
void editInteger(std::int32_t value, const DataEdit& edit, Record& record);

// Fw.d: fixed point from the 16-digit string, rounded half up, with no zero before the point
// unless d = 0. A value that shows no digit loses its minus sign.
//   0.75 F12.8 -> "   .75000000"    9.999999999 F12.8 -> " 10.00000000"    0.4 F3.0 -> " 0."
// Non-finite reals never reach the formatter in a run (a fault ends it first); F and E show
// them as w asterisks.
void editFixed(double value, const DataEdit& edit, Record& record);

// Ew.dEe: the point, d digits, then the exponent with its sign and at least e digits after "E".
// An exponent of exactly e + 1 digits drops the letter; one that needs more gives asterisks.
//   0.389263 E13.5 -> "   .38926E+00"    1.0e-101 E13.5 -> "   .10000-100"
void editExponent(double value, const DataEdit& edit, Record& record);

// Renders an item with the data descriptor its format gives it. Which kind of item each
// descriptor takes is the format's and its statement's to pair (A a text, I an integer, F and E a
// real); the editor reads the item's value of its own kind. Inline: a statement's loop calls the
// editor itself.
inline void editItem(const OutputItem& item, const DataEdit& edit, Record& record) {
    switch (edit.code) {
    case code::F:
        editFixed(item.real, edit, record);
        return;
    case code::E:
        editExponent(item.real, edit, record);
        return;
    case code::I:
        editInteger(item.integer, edit, record);
        return;
    default:
        editText(item.text, edit, record);
        return;
    }
}

} // namespace pelvor::formatter
