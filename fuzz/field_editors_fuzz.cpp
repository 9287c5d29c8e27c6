// The A, I, F and E field editors over arbitrary finite doubles, integers, texts and parameters,
// against the plain reference of the formatter tests (F and E) and the rules of A and I.
//
// Input layout (FuzzedDataProvider: numbers are taken from the back, bytes from the front):
//   the descriptor (A, I, F or E), whether the item is of another kind, the blanks owed to the
//   record before the field, whether one of the program's own descriptors is used (and which) or
//   w, d and e each from a small, a middle or the whole 32-bit range, then the item: a double
//   from its bits or as n * 2^-k (exact ties of the rounding), an integer; the text is the rest.
//
// Checked for every field: exactly w characters (none below w = 0), or none when the field and
// the owed blanks would pass the record's capacity; the same characters as the reference,
// asterisks included; owed blanks in front of a field and still owed after one not placed. An
// item of another kind shows the descriptor's value of nothing: the descriptor reads its own.

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formatter/field_editors.hpp"
#include "formatter/record.hpp"
#include "fuzz/shown_bytes.hpp"
#include "tests/formatter/reference_fields.hpp"

namespace {

namespace item = pelvor::formatter::items;
using pelvor::formatter::DataEdit;
using pelvor::formatter::OutputItem;
using pelvor::formatter::Record;
namespace code = pelvor::formatter::code;
namespace reference = pelvor::formatter::reference;

constexpr std::int64_t capacity = static_cast<std::int64_t>(Record::capacity);

// Parameters above this are rendered by the reference at this size; what lies beyond it is
// zeros past the record's capacity, and only the length is carried.
constexpr std::int64_t referenceLimit = 2048;
// A width that holds any text the reference makes at referenceLimit.
constexpr long anyWidth = 3 * referenceLimit;

// The text of a field, whose first characters are `text` and which is `extra` characters longer
// still, right-justified in w positions or w asterisks, as far as the record holds it.
std::string field(const std::string& text, std::int64_t extra, std::int64_t w) {
    const std::int64_t length = static_cast<std::int64_t>(text.size()) + extra;
    if (length > w) {
        return std::string(static_cast<std::size_t>(std::min(w, capacity)), '*');
    }
    std::string out(static_cast<std::size_t>(std::min(w - length, capacity)), ' ');
    out += text;
    if (static_cast<std::int64_t>(out.size()) < std::min(w, capacity) && extra > 0) {
        // The reference's text was cut inside what the record must still show.
        std::fprintf(stderr, "field editors fuzz: reference text cut too short\n");
        std::abort();
    }
    out.resize(static_cast<std::size_t>(std::min(static_cast<std::int64_t>(out.size()), capacity)));
    return out;
}

std::string stripBlanks(const std::string& s) {
    return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

std::string expectedText(std::string_view text, std::int64_t w) {
    const auto length = static_cast<std::int64_t>(text.size());
    if (w >= length) {
        return field(std::string(text), 0, w);
    }
    return std::string(text.substr(0, static_cast<std::size_t>(std::min(w, capacity))));
}

std::string expectedInteger(std::int32_t value, std::int64_t w, std::int64_t m) {
    // The value 0 has no digit of its own; the minimum digit count m adds leading zeros.
    const std::string digits = value == 0 ? "" : std::to_string(std::llabs(std::int64_t{value}));
    const std::int64_t mShown = std::min(m, referenceLimit);
    const std::int64_t zeros =
        std::max<std::int64_t>(mShown - static_cast<std::int64_t>(digits.size()), 0);
    const std::string text =
        (value < 0 ? "-" : "") + std::string(static_cast<std::size_t>(zeros), '0') + digits;
    return field(text, m - mShown, w);
}

std::string expectedFixed(double value, std::int64_t w, std::int64_t d) {
    const std::int64_t dShown = std::min(d, referenceLimit);
    const auto exact = reference::exactExpansion(value);
    const std::string text = stripBlanks(reference::referenceFixed(value, exact, anyWidth, dShown));
    return field(text, d - dShown, w);
}

std::string expectedExponent(double value, std::int64_t w, std::int64_t d, std::int64_t e) {
    const std::int64_t dShown = std::min(d, referenceLimit);
    const std::int64_t eShown = std::min(e, referenceLimit);
    const auto exact = reference::exactExpansion(value);
    const std::string text =
        stripBlanks(reference::referenceExponent(value, exact, anyWidth, dShown, eShown));
    if (!text.empty() && text[0] == '*') {
        return field("*", w, w); // an exponent no width can hold
    }
    return field(text, (d - dShown) + (e - eShown), w);
}

struct ProgramEdit {
    std::uint8_t code;
    std::int32_t w;
    std::int32_t d;
};
// The descriptors of the program's six formats.
constexpr ProgramEdit programEdits[] = {
    {code::A, 2, 1},  {code::A, 3, 1},  {code::A, 5, 1},  {code::A, 9, 1},
    {code::A, 15, 1}, {code::I, 1, 1},  {code::I, 3, 1},  {code::F, 11, 8},
    {code::F, 12, 8}, {code::E, 12, 6}, {code::E, 13, 5},
};

std::int32_t parameter(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
    case 1:
        return input.ConsumeIntegralInRange<std::int32_t>(-2, 40);
    case 2:
        return input.ConsumeIntegralInRange<std::int32_t>(-2, 1100);
    default:
        return input.ConsumeIntegral<std::int32_t>();
    }
}

double realValue(FuzzedDataProvider& input) {
    if (input.ConsumeBool()) {
        return std::bit_cast<double>(input.ConsumeIntegral<std::uint64_t>());
    }
    const auto n = input.ConsumeIntegral<std::int32_t>();
    const int k = input.ConsumeIntegralInRange(-64, 64);
    return std::ldexp(static_cast<double>(n), -k);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    constexpr std::uint8_t codes[] = {code::A, code::I, code::F, code::E};
    DataEdit edit;
    edit.code = codes[input.ConsumeIntegralInRange(0, 3)];
    const bool otherKind = input.ConsumeIntegralInRange(0, 7) == 7;
    const auto owed = input.ConsumeIntegralInRange<std::int64_t>(0, 40);
    if (input.ConsumeIntegralInRange(0, 3) == 0) {
        const ProgramEdit& own =
            programEdits[input.ConsumeIntegralInRange<std::size_t>(0, std::size(programEdits) - 1)];
        edit = {own.code, own.w, own.d, 2};
    } else {
        edit.w = parameter(input);
        edit.d = parameter(input);
        edit.e = parameter(input);
    }
    const double real = realValue(input);
    const auto integer = input.ConsumeIntegral<std::int32_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();
    if (!std::isfinite(real)) {
        return 0; // a fault ends the run before such a value is printed
    }

    OutputItem item = item::text(text);
    if (edit.code == code::I) {
        item = item::integer(integer);
    } else if (edit.code == code::F || edit.code == code::E) {
        item = item::real(real);
    }
    if (otherKind) {
        item = edit.code == code::A ? item::real(real) : item::text(text);
    }

    const std::int64_t w = std::max(edit.w, 0);
    const std::int64_t d = std::max(edit.d, 0);
    const std::int64_t e = std::max(edit.e, 0);
    // An item of another kind leaves the descriptor's own value at nothing: an empty text, 0.
    std::string expected;
    if (edit.code == code::A) {
        expected = expectedText(otherKind ? std::string() : text, w);
    } else if (edit.code == code::I) {
        expected = expectedInteger(otherKind ? 0 : integer, w, d);
    } else if (edit.code == code::F) {
        expected = expectedFixed(otherKind ? 0.0 : real, w, d);
    } else {
        expected = expectedExponent(otherKind ? 0.0 : real, w, d, e);
    }

    Record record;
    record.owe(owed);
    pelvor::formatter::editItem(item, edit, record);
    const std::string_view got = record.chars();

    // A field is placed whole with the owed blanks in front of it, or, past the capacity, not at
    // all; an empty one is not placed either.
    const bool placed = w > 0 && owed + w <= capacity;
    std::string want;
    std::int64_t stillOwed = owed;
    if (placed) {
        want = std::string(static_cast<std::size_t>(owed), ' ') + expected;
        stillOwed = 0;
    }
    // Every field is w characters, whatever its kind and the reference say.
    const bool lengthRight = static_cast<std::int64_t>(got.size()) == (placed ? owed + w : 0);
    if (got != want || record.pendingBlanks() != stillOwed || !lengthRight) {
        const char* names = "AIFE";
        const char name = names[edit.code == code::A   ? 0
                                : edit.code == code::I ? 1
                                : edit.code == code::F ? 2
                                                       : 3];
        std::fprintf(
            stderr,
            "field editors mismatch: %c w=%d d=%d e=%d, an item of %s kind, %lld blanks owed\n"
            "  real %.17g (%a), integer %d, text %s\n  got      %s (still owed %lld)\n"
            "  expected %s (still owed %lld)\n",
            name, edit.w, edit.d, edit.e, otherKind ? "another" : "its own",
            static_cast<long long>(owed), real, real, integer, shown(text).c_str(),
            shown(got).c_str(), static_cast<long long>(record.pendingBlanks()), shown(want).c_str(),
            static_cast<long long>(stillOwed));
        std::abort();
    }
    return 0;
}
