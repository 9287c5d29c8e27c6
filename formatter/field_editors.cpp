#include "formatter/field_editors.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "formatter/digit_string.hpp"
#include "formatter/integer_digits.hpp"
#include "formatter/scaled_integer.hpp"

namespace pelvor::formatter {

namespace {

std::int64_t atLeastZero(std::int32_t parameter) {
    return std::max<std::int32_t>(parameter, 0);
}

void asterisks(const DataEdit& edit, Record& record) {
    record.appendRepeated('*', atLeastZero(edit.w));
}

// The start of a field whose text is length characters long: its leading blanks and its sign;
// or, when the text does not fit in w, w asterisks, and false.
bool beginField(const DataEdit& edit, std::int64_t length, bool negative, Record& record) {
    const std::int64_t w = atLeastZero(edit.w);
    if (length > w) {
        asterisks(edit, record);
        return false;
    }
    record.appendRepeated(' ', w - length);
    if (negative) {
        record.append('-');
    }
    return true;
}

// Positions from to last (1-based, inclusive) of the digit string, positions past its end as
// zeros; the zeros go in one run, so a huge d costs no more than the record's capacity.
void appendDigits(const DigitString& r, std::int64_t from, std::int64_t last, Record& record) {
    const std::int64_t lastOwn = std::min<std::int64_t>(last, r.count);
    if (from <= lastOwn) {
        record.append(std::string_view(r.digits.data() + (from - 1),
                                       static_cast<std::size_t>(lastOwn - from + 1)));
    }
    record.appendRepeated('0', last - std::max(from - 1, lastOwn));
}

// The layout of Ew.dEe for an exponent of exponentDigits digits. The letter E makes way for one
// more exponent digit; past that the field cannot hold it.
struct ExponentLayout {
    bool fits;                // false: the field is w asterisks
    bool letter;              // whether the letter E is shown
    std::int64_t shownDigits; // the exponent's digits, leading zeros included
    std::int64_t length;      // of the whole text: sign, point, d digits and the exponent
};

ExponentLayout exponentLayout(bool negative, std::int64_t d, std::int64_t e,
                              std::int64_t exponentDigits) {
    const bool letter = exponentDigits <= e;
    const std::int64_t shownDigits = letter ? e : e + 1;
    return {exponentDigits <= e + 1, letter, shownDigits,
            (negative ? 1 : 0) + 1 + d + (letter ? 1 : 0) + 1 + shownDigits};
}

// F from the digit string: any finite value, any width, cut at the record's capacity. No value
// the program prints comes this way.
[[gnu::cold]] void fixedFromDigitString(double value, const DataEdit& edit, Record& record) {
    const std::int64_t d = atLeastZero(edit.d);
    DigitString r = digitString(value);

    // i digits stand before the point (when positive) and n digits are shown in all.
    std::int64_t i = r.exponent;
    std::int64_t n = 0;
    if (i < -d) {
        // Not even the last place after the point is reached: the value shows as zero.
        r.count = 0;
        r.negative = false;
        i = -d;
    } else {
        n = i + d;
        if (roundDigits(r, std::min<std::int64_t>(n, DigitString::maxDigits))) {
            ++i;
            ++n;
        }
    }
    const bool zeroBeforePoint = i == 0 && n == 0;
    const std::int64_t length =
        (r.negative ? 1 : 0) + std::max<std::int64_t>(i, 0) + (zeroBeforePoint ? 1 : 0) + 1 + d;
    if (!beginField(edit, length, r.negative, record)) {
        return;
    }
    if (i > 0) {
        appendDigits(r, 1, i, record);
    }
    if (zeroBeforePoint) {
        record.append('0');
    }
    record.append('.');
    if (i < 0) {
        record.appendRepeated('0', -i);
        appendDigits(r, 1, n, record);
    } else {
        appendDigits(r, i + 1, n, record);
    }
}

// E from the digit string: any finite value, any parameters, cut at the record's capacity.
[[gnu::cold]] void exponentFromDigitString(double value, const DataEdit& edit, Record& record) {
    const std::int64_t d = atLeastZero(edit.d);
    const std::int64_t e = atLeastZero(edit.e);
    DigitString r = digitString(value);
    roundDigits(r, d);

    std::array<char, 4> exponentText{};
    const auto exponentDigits =
        std::to_chars(exponentText.data(), exponentText.data() + exponentText.size(),
                      std::abs(r.exponent))
            .ptr -
        exponentText.data();
    const ExponentLayout layout = exponentLayout(r.negative, d, e, exponentDigits);
    if (!layout.fits) {
        asterisks(edit, record);
        return;
    }
    if (!beginField(edit, layout.length, r.negative, record)) {
        return;
    }
    record.append('.');
    appendDigits(r, 1, d, record);
    if (layout.letter) {
        record.append('E');
    }
    record.append(r.exponent < 0 ? '-' : '+');
    record.appendRepeated('0', layout.shownDigits - exponentDigits);
    record.append(std::string_view(exponentText.data(), static_cast<std::size_t>(exponentDigits)));
}

// The digits of an F or E field as one rounded integer (scaled_integer.hpp), written right to
// left straight into the record. Each declines, leaving the record as it was, when the value or
// the parameters lie outside that integer's range or the field does not fit whole in the
// record; the field is then made from the digit string.

// The digits before and after the point of F, and E's mantissa, are written from 32-bit values:
// nine digits at most each.
constexpr std::int64_t maxInPlaceDigits = 9;
constexpr std::uint64_t inPlaceLimit = powersOfTen[maxInPlaceDigits];

bool fixedInPlace(double value, std::int64_t w, std::int64_t d, Record& record) {
    std::uint64_t rounded = 0;
    if (d > maxInPlaceDigits || !roundToPlaces(std::fabs(value), static_cast<int>(d), rounded)) {
        return false;
    }
    const std::uint64_t power = powersOfTen[static_cast<std::size_t>(d)];
    const std::uint64_t whole = rounded / power;
    if (whole >= inPlaceLimit) {
        return false;
    }
    const bool negative = std::signbit(value) && rounded != 0;
    // No zero before the point, except that "0." shows a value of no decimals rounded to 0.
    const std::int64_t wholeDigits = whole != 0 ? digitCount(whole) : (d == 0 ? 1 : 0);
    const std::int64_t length = (negative ? 1 : 0) + wholeDigits + 1 + d;

    char* const field = record.claim(static_cast<std::size_t>(w));
    if (field == nullptr) {
        return false;
    }
    if (length > w) {
        std::fill_n(field, w, '*');
        return true;
    }
    char* first = digitsBackwards(static_cast<std::uint32_t>(rounded % power), d, field + w);
    *--first = '.';
    first = digitsBackwards(static_cast<std::uint32_t>(whole), wholeDigits, first);
    if (negative) {
        *--first = '-';
    }
    return true;
}

bool exponentInPlace(double value, std::int64_t w, std::int64_t d, std::int64_t e, Record& record) {
    std::uint64_t rounded = 0;
    int p = 0;
    if (d < 1 || d > maxInPlaceDigits ||
        !roundToDigits(std::fabs(value), static_cast<int>(d), rounded, p)) {
        return false;
    }
    // The value is not zero, so it shows a digit and keeps its sign; p has at most two digits.
    const bool negative = std::signbit(value);
    const auto magnitude = static_cast<std::uint32_t>(std::abs(p));
    const ExponentLayout layout = exponentLayout(negative, d, e, magnitude >= 10 ? 2 : 1);

    char* const field = record.claim(static_cast<std::size_t>(w));
    if (field == nullptr) {
        return false;
    }
    if (!layout.fits || layout.length > w) {
        std::fill_n(field, w, '*');
        return true;
    }
    char* first = digitsBackwards(magnitude, layout.shownDigits, field + w);
    *--first = p < 0 ? '-' : '+';
    if (layout.letter) {
        *--first = 'E';
    }
    first = digitsBackwards(static_cast<std::uint32_t>(rounded), d, first);
    *--first = '.';
    if (negative) {
        *--first = '-';
    }
    return true;
}

} // namespace

void editText(std::string_view text, const DataEdit& edit, Record& record) {
    const auto w = static_cast<std::size_t>(atLeastZero(edit.w));
    const std::size_t shown = std::min(w, text.size());
    if (char* const field = record.claim(w)) {
        std::copy_n(text.data(), shown, field + (w - shown));
        return;
    }
    record.appendRepeated(' ', static_cast<std::int64_t>(w - shown));
    record.append(std::string_view(text.data(), shown));
}

void editInteger(std::int32_t value, const DataEdit& edit, Record& record) {
    const std::int64_t w = atLeastZero(edit.w);
    const std::int64_t minimumDigits = atLeastZero(edit.d);
    const auto magnitude = static_cast<std::uint32_t>(std::abs(std::int64_t{value}));
    const std::int64_t ownDigits = digitCount(magnitude);
    const std::int64_t shownDigits = std::max(ownDigits, minimumDigits);
    const std::int64_t length = (value < 0 ? 1 : 0) + shownDigits;
    if (length > w) {
        asterisks(edit, record);
        return;
    }
    if (char* const field = record.claim(static_cast<std::size_t>(w))) {
        char* const first = digitsBackwards(magnitude, shownDigits, field + w);
        if (value < 0) {
            first[-1] = '-';
        }
        return;
    }
    record.appendRepeated(' ', w - length);
    if (value < 0) {
        record.append('-');
    }
    record.appendRepeated('0', shownDigits - ownDigits);
    if (ownDigits > 0) {
        std::array<char, 10> digits{};
        std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
        record.append(std::string_view(digits.data(), static_cast<std::size_t>(ownDigits)));
    }
}

void editFixed(double value, const DataEdit& edit, Record& record) {
    if (!std::isfinite(value)) {
        asterisks(edit, record);
    } else if (!fixedInPlace(value, atLeastZero(edit.w), atLeastZero(edit.d), record)) {
        fixedFromDigitString(value, edit, record);
    }
}

void editExponent(double value, const DataEdit& edit, Record& record) {
    if (!std::isfinite(value)) {
        asterisks(edit, record);
    } else if (!exponentInPlace(value, atLeastZero(edit.w), atLeastZero(edit.d),
                                atLeastZero(edit.e), record)) {
        exponentFromDigitString(value, edit, record);
    }
}

void editMismatch(const DataEdit& edit, Record& record) {
    asterisks(edit, record);
}

} // namespace pelvor::formatter
