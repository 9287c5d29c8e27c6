#include "formatter/field_editors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formatter/digit_string.hpp"
#include "formatter/integer_digits.hpp"
#include "formatter/scaled_integer.hpp"

namespace pelvor::formatter {

namespace {

// A field's text goes straight into the record's buffer, left to right, into the room the record
// gives the field (record.hpp).
class FieldText {
public:
    explicit FieldText(char* next) : next_(next) {}
    [[gnu::always_inline]] void put(char c) { *next_++ = c; }
    void put(const char* chars, std::int64_t n) { next_ = std::copy_n(chars, n, next_); }
    // The runs of a field the program shows are a zero or two: no call for them.
    [[gnu::always_inline]] void repeat(char c, std::int64_t n) {
        for (; n > 0; --n) {
            *next_++ = c;
        }
    }
    [[gnu::always_inline]] void putInteger(std::uint32_t value, std::int64_t count) {
        next_ += count;
        digitsBackwards(value, count, next_);
    }

private:
    char* next_;
};

// The digits of an F or E field come from one of two sources, and each field is laid out once
// from either (fixedField, exponentField): the value as 0.d1 d2 ... x 10^exponent, rounded for
// the field, positions past its digits zeros.
//   - The exact source is the value's 16-digit string (digit_string.hpp), rounded on the string:
//     any finite value.
//   - The fast source is the value rounded to integers by exact integer arithmetic
//     (scaled_integer.hpp), whose digits are written straight from them: every value the program
//     shows comes this way. It takes only values and parameters for which it gives the digits
//     the string would, and declines any other.

struct StringDigits : DigitString {
    // Positions from to last (1-based, inclusive), positions past the string as zeros; the zeros
    // go in one run, so a huge d costs no more than the record's capacity.
    void put(FieldText& text, std::int64_t from, std::int64_t last) const {
        const std::int64_t lastOwn = std::min<std::int64_t>(last, count);
        if (from <= lastOwn) {
            text.put(digits.data() + (from - 1), lastOwn - from + 1);
        }
        text.repeat('0', last - std::max(from - 1, lastOwn));
    }
};

// The digits before and after the point of F, and E's mantissa, are written from 32-bit values:
// nine digits at most each.
constexpr std::int64_t maxFastDigits = 9;

// F's digits as the whole part and the d places after the point: `exponent` digits before the
// point (none for a whole part of 0), so the layout asks for positions 1 to exponent and
// exponent + 1 to exponent + d, and nothing else.
struct FixedInteger {
    std::uint32_t whole = 0;
    std::int64_t exponent = 0;
    std::uint32_t places = 0;
    bool negative = false;

    [[gnu::always_inline]] void put(FieldText& text, std::int64_t from, std::int64_t last) const {
        if (from <= exponent) {
            text.putInteger(whole, last);
        } else {
            text.putInteger(places, last - from + 1);
        }
    }
};

bool fastFixed(double value, std::int64_t d, FixedInteger& digits) {
    std::uint64_t rounded = 0;
    if (d > maxFastDigits || !roundToPlaces(std::fabs(value), static_cast<int>(d), rounded)) {
        return false;
    }
    const std::uint64_t power = powersOfTen[static_cast<std::size_t>(d)];
    const std::uint64_t whole = rounded / power;
    if (whole >= powersOfTen[maxFastDigits]) {
        return false;
    }
    digits = {static_cast<std::uint32_t>(whole), digitCount(whole),
              static_cast<std::uint32_t>(rounded % power), std::signbit(value) && rounded != 0};
    return true;
}

// E's mantissa: its d digits, 10^(d-1) <= mantissa < 10^d, and the exponent.
struct MantissaInteger {
    std::uint32_t mantissa = 0;
    int exponent = 0;
    bool negative = false;

    // The layout asks for positions 1 to d.
    [[gnu::always_inline]] void put(FieldText& text, std::int64_t /*from*/,
                                    std::int64_t last) const {
        text.putInteger(mantissa, last);
    }
};

// The one way a field goes into the record: w characters whose text is length characters long,
// written by writeText left to right after w - length blanks, or w asterisks when the text does
// not fit. The record gives the field its room (record.hpp).
template <class WriteText>
[[gnu::always_inline]] inline void putField(std::int64_t w, std::int64_t length, Record& record,
                                            const WriteText& writeText) {
    char* const field = record.claim(static_cast<std::size_t>(w));
    if (field == nullptr) {
        return;
    }
    if (length > w) {
        std::fill_n(field, w, '*');
        return;
    }
    FieldText text(field + (w - length));
    writeText(text);
}

// w asterisks: a real that is not finite, or an exponent too wide for its field, is a text no
// field holds.
void asterisks(std::int64_t w, Record& record) {
    putField(w, w + 1, record, [](FieldText&) {});
}

// Fw.d: the sign, i digits before the point (when i > 0), "0" only when nothing else shows
// before or after the point (d = 0), the point, -i zeros (when i < 0) and the rest of the
// n = i + d digits.
template <class Digits>
[[gnu::always_inline]] inline void fixedField(const Digits& digits, std::int64_t w, std::int64_t d,
                                              Record& record) {
    const std::int64_t i = digits.exponent;
    const std::int64_t n = i + d;
    const bool negative = digits.negative;
    const bool zeroBeforePoint = i == 0 && n == 0;
    const std::int64_t length =
        (negative ? 1 : 0) + std::max<std::int64_t>(i, 0) + (zeroBeforePoint ? 1 : 0) + 1 + d;
    putField(
        w, length, record, [&](FieldText & text) __attribute__((always_inline)) {
            if (negative) {
                text.put('-');
            }
            if (i > 0) {
                digits.put(text, 1, i);
            }
            if (zeroBeforePoint) {
                text.put('0');
            }
            text.put('.');
            if (i < 0) {
                text.repeat('0', -i);
                digits.put(text, 1, n);
            } else {
                digits.put(text, i + 1, n);
            }
        });
}

// Ew.dEe: the sign, the point, d digits, then the exponent with its sign and at least e digits
// after "E". The letter E makes way for one more exponent digit; past that the field cannot hold
// it.
template <class Digits>
[[gnu::always_inline]] inline void exponentField(const Digits& digits, std::int64_t w,
                                                 std::int64_t d, std::int64_t e, Record& record) {
    const std::int64_t p = digits.exponent;
    const auto magnitude = static_cast<std::uint32_t>(p < 0 ? -p : p);
    // The exponent of a finite double lies from -323 to 309.
    const std::int64_t exponentDigits = magnitude < 10 ? 1 : magnitude < 100 ? 2 : 3;
    if (exponentDigits > e + 1) {
        asterisks(w, record);
        return;
    }
    const bool negative = digits.negative;
    const bool letter = exponentDigits <= e;
    const std::int64_t shownDigits = letter ? e : e + 1;
    const std::int64_t length = (negative ? 1 : 0) + 1 + d + (letter ? 1 : 0) + 1 + shownDigits;
    putField(
        w, length, record, [&](FieldText & text) __attribute__((always_inline)) {
            if (negative) {
                text.put('-');
            }
            text.put('.');
            digits.put(text, 1, d);
            if (letter) {
                text.put('E');
            }
            text.put(p < 0 ? '-' : '+');
            text.putInteger(magnitude, shownDigits); // zeros in front of its own digits
        });
}

} // namespace

void editText(std::string_view text, const DataEdit& edit, Record& record) {
    const std::int64_t w = atLeastZero(edit.w);
    const auto shown = std::min<std::int64_t>(w, static_cast<std::int64_t>(text.size()));
    putField(w, shown, record, [&](FieldText& field) { field.put(text.data(), shown); });
}

void editInteger(std::int32_t value, const DataEdit& edit, Record& record) {
    const std::int64_t w = atLeastZero(edit.w);
    const std::int64_t minimumDigits = atLeastZero(edit.d);
    const auto magnitude = static_cast<std::uint32_t>(std::abs(std::int64_t{value}));
    const std::int64_t shownDigits = std::max<std::int64_t>(digitCount(magnitude), minimumDigits);
    putField(w, (value < 0 ? 1 : 0) + shownDigits, record, [&](FieldText& field) {
        if (value < 0) {
            field.put('-');
        }
        field.putInteger(magnitude, shownDigits);
    });
}

void editFixed(double value, const DataEdit& edit, Record& record) {
    const std::int64_t w = atLeastZero(edit.w);
    const std::int64_t d = atLeastZero(edit.d);
    // The fast source declines what is not finite: its power of two is past any it scales.
    FixedInteger fast;
    if (fastFixed(value, d, fast)) {
        fixedField(fast, w, d, record);
    } else if (!std::isfinite(value)) {
        asterisks(w, record);
    } else {
        StringDigits exact{digitString(value)};
        // A value that reaches not even the last place shows no digit, and no sign.
        if (exact.exponent < -d) {
            exact = {};
            exact.exponent = static_cast<int>(-d);
        }
        roundDigits(exact, exact.exponent + d);
        fixedField(exact, w, d, record);
    }
}

void editExponent(double value, const DataEdit& edit, Record& record) {
    const std::int64_t w = atLeastZero(edit.w);
    const std::int64_t d = atLeastZero(edit.d);
    const std::int64_t e = atLeastZero(edit.e);
    MantissaInteger fast;
    std::uint64_t rounded = 0;
    if (d <= maxFastDigits &&
        roundToDigits(std::fabs(value), static_cast<int>(d), rounded, fast.exponent)) {
        // The value is not zero, so it shows a digit and keeps its sign.
        fast.mantissa = static_cast<std::uint32_t>(rounded);
        fast.negative = std::signbit(value);
        exponentField(fast, w, d, e, record);
    } else if (!std::isfinite(value)) {
        asterisks(w, record);
    } else {
        StringDigits exact{digitString(value)};
        roundDigits(exact, d);
        exponentField(exact, w, d, e, record);
    }
}

} // namespace pelvor::formatter
