#include "formatter/field_editors.hpp"
#include "tests/formatter/records.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace pelvor::formatter {
namespace {

using testing::integer;
using testing::real;
using testing::text;

// "F12.8", "E12.4E3", "I4.3", "A5": the descriptor as a format would write it.
DataEdit parseEdit(std::string_view text) {
    DataEdit edit;
    switch (text.front()) {
    case 'A':
        edit.code = code::A;
        break;
    case 'I':
        edit.code = code::I;
        break;
    case 'F':
        edit.code = code::F;
        break;
    default:
        edit.code = code::E;
        break;
    }
    const char* p = text.data() + 1;
    const char* end = text.data() + text.size();
    p = std::from_chars(p, end, edit.w).ptr;
    if (p != end && *p == '.') {
        p = std::from_chars(p + 1, end, edit.d).ptr;
    }
    if (p != end && *p == 'E') {
        std::from_chars(p + 1, end, edit.e);
    }
    return edit;
}

// The tables write a blank as "·" so the fields can be read as the columns they fill.
std::string blanks(std::string_view shown) {
    std::string out;
    for (std::size_t k = 0; k < shown.size(); ++k) {
        if (shown.substr(k, 2) == "\xC2\xB7") {
            out += ' ';
            ++k;
        } else {
            out += shown[k];
        }
    }
    return out;
}

std::string render(const OutputItem& item, const DataEdit& edit) {
    Record record;
    editItem(item, edit, record);
    return std::string(record.chars());
}

struct Field {
    OutputItem item;
    const char* descriptor;
    const char* shown;
};

void expectFields(const std::vector<Field>& fields) {
    for (const Field& f : fields) {
        EXPECT_EQ(render(f.item, parseEdit(f.descriptor)), blanks(f.shown))
            << f.descriptor << " of item " << f.item.real << " " << f.item.integer << " \""
            << f.item.text << "\"";
    }
}

TEST(FieldEditors, WorkedFields) {
    expectFields({
        {real(1.5), "F12.8", "··1.50000000"},
        {real(0.75), "F12.8", "···.75000000"},
        {real(0.57296961504), "F12.8", "···.57296962"},
        {real(-0.5), "F12.8", "··-.50000000"},
        {real(0), "F12.8", "···.00000000"},
        {real(-0.000000001), "F12.8", "···.00000000"},
        {real(9.999999999), "F12.8", "·10.00000000"},
        {real(1000), "F12.8", "************"},
        {real(0.389263), "E13.5", "···.38926E+00"},
        {real(0.0450413), "E13.5", "···.45041E-01"},
        {real(0.9999996), "E13.5", "···.10000E+01"},
        {real(0), "E13.5", "···.00000E+00"},
        {real(7.0540509e-9), "E12.6", "·.705405E-08"},
        {real(1.0e-101), "E13.5", "···.10000-100"},
        {integer(0), "I3", "··0"},
        {integer(18), "I3", "·18"},
        {integer(3), "I1", "3"},
        {text("k"), "A3", "··k"},
        {text("x1"), "A5", "···x1"},
        {text("x1"), "A9", "·······x1"},
        {text("Error de X ="), "A15", "···Error de X ="},
        {text("Err F"), "A3", "Err"},
    });
}

TEST(FieldEditors, FixedRoundingCarriesWidenTheText) {
    expectFields({
        {real(9.999999999), "F12.8", "·10.00000000"},
        {real(0.999999996), "F12.8", "··1.00000000"},
        {real(0.999999994), "F12.8", "···.99999999"},
        {real(0.0099999999), "F12.8", "···.01000000"},
        {real(-0.0099999999), "F12.8", "··-.01000000"},
        {real(99.5), "F4.0", "100."},
        {real(0.006), "F4.2", "·.01"},
        {real(0.6), "F3.0", "·1."},
    });
}

TEST(FieldEditors, ExponentRoundingCarriesRaiseTheExponent) {
    expectFields({
        {real(0.9999996), "E13.5", "···.10000E+01"},
        {real(9.99999), "E10.3", "··.100E+02"},
        {real(-0.099999), "E10.3", "·-.100E+00"},
        {real(9.9999999e98), "E13.5", "···.10000+100"},
        {real(0.7), "E8.0", "···.E+01"},
    });
}

TEST(FieldEditors, AValueThatShowsNoDigitLosesItsMinusSign) {
    expectFields({
        {real(-0.000000001), "F12.8", "···.00000000"},
        {real(-0.000000004), "F12.8", "···.00000000"},
        {real(-0.000000005), "F12.8", "··-.00000001"},
        {real(-1e-300), "F5.1", "···.0"},
        {real(-0.0), "F12.8", "···.00000000"},
        {real(-0.4), "F3.0", "·0."},
        {real(-0.6), "F3.0", "-1."},
        {real(-0.004), "F5.2", "··.00"},
        {real(-0.0), "E13.5", "···.00000E+00"},
        {real(-0.3), "E8.0", "···.E+00"},
        {real(-0.7), "E8.0", "··-.E+01"},
    });
}

TEST(FieldEditors, AZeroStandsBeforeThePointOnlyForNoDecimals) {
    expectFields({
        {real(0), "F2.0", "0."},
        {real(0.4), "F3.0", "·0."},
        {real(0.75), "F4.2", "·.75"},
        {real(0.75), "F3.2", ".75"},
        {real(0.75), "F2.2", "**"},
        {real(5), "F2.0", "5."},
        {real(0), "F1.0", "*"},
    });
}

// The rounding is half up on the 16-digit string, not a rounding of the binary value: exact
// binary ties go up, where a correctly rounding printf goes to even.
TEST(FieldEditors, RoundingIsHalfUpOnTheDigitString) {
    expectFields({
        {real(0.125), "F5.2", "··.13"},
        {real(0.375), "F5.2", "··.38"},
        {real(2.5), "F3.0", "·3."},
        {real(0.5), "F2.0", "1."},
        {real(-2.5), "F4.0", "·-3."},
        {real(0.125), "E8.2", "·.13E+00"},
        // 2.675 is 2.67499999999999982236431605997495353221893310546875: the 16 digits cut
        // to 2674999999999999, so it rounds down.
        {real(2.675), "F5.2", "·2.67"},
    });
}

// The 16 digits are the exact expansion cut after the 16th digit; later positions are zeros.
TEST(FieldEditors, DigitsPastTheSixteenthAreZeros) {
    expectFields({
        {real(0.3), "E22.16", "·.2999999999999999E+00"},
        {real(0.3), "F19.17", "·.29999999999999990"},
        {real(0.1), "E24.17", "··.10000000000000000E+00"},
        {real(0.1), "F22.20", "·.10000000000000000000"},
        {real(1e23), "F26.1", "·99999999999999990000000.0"},
        {real(1.0 / 3.0), "E26.20", "·.33333333333333330000E+00"},
    });
}

TEST(FieldEditors, FixedFieldLimits) {
    expectFields({
        {real(999.99999999), "F12.8", "999.99999999"},
        {real(999.999999996), "F12.8", "************"},
        {real(1000), "F12.8", "************"},
        {real(-99.99999999), "F12.8", "-99.99999999"},
        {real(-99.999999996), "F12.8", "************"},
        {real(-100), "F12.8", "************"},
        {real(99.99999999), "F11.8", "99.99999999"},
        {real(99.999999996), "F11.8", "***********"},
        {real(-9.99999999), "F11.8", "-9.99999999"},
        {real(-9.999999996), "F11.8", "***********"},
        {real(-10), "F11.8", "***********"},
    });
}

TEST(FieldEditors, ExponentDigits) {
    expectFields({
        {real(1e98), "E13.5", "···.10000E+99"},
        {real(1e99), "E13.5", "···.10000+100"},
        {real(1e100), "E13.5", "···.10000+101"},
        {real(1.0e-101), "E13.5", "···.10000-100"},
        {real(4.9406564584124654e-324), "E13.5", "···.49407-323"},
        {real(1.7976931348623157e308), "E13.5", "···.17977+309"},
        {real(5), "E10.3E3", "·.500E+001"},
        {real(1.0e-101), "E10.3E3", "·.100E-100"},
        {real(1e-10), "E9.3E1", "··.100E-9"},
        {real(1e10), "E9.3E1", "··.100+11"},
        {real(1.0e-101), "E10.3E1", "**********"},
        {real(5), "E6.3E0", ".500+1"},
        {real(1e10), "E6.3E0", "******"},
        {real(5), "E9.3", "·.500E+01"},
        {real(5), "E8.3", ".500E+01"},
        {real(5), "E7.3", "*******"},
    });
}

TEST(FieldEditors, TextIsCutOrRightJustified) {
    expectFields({
        {text("Err F"), "A3", "Err"},
        {text("Err F"), "A5", "Err F"},
        {text("Err F"), "A0", ""},
        {text("Err F"), "A-4", ""},
        {text(""), "A3", "···"},
    });
    // A text may hold any byte, NUL included.
    EXPECT_EQ(render(text(std::string_view("a\0\xE9", 3)), parseEdit("A4")),
              std::string(" a\0\xE9", 4));
}

TEST(FieldEditors, Integers) {
    expectFields({
        {integer(0), "I3", "··0"},
        {integer(0), "I3.0", "···"},
        {integer(0), "I3.2", "·00"},
        {integer(-7), "I4.3", "-007"},
        {integer(-7), "I4", "··-7"},
        {integer(-7), "I1", "*"},
        {integer(1000), "I3", "***"},
        {integer(999), "I3", "999"},
        {integer(std::numeric_limits<std::int32_t>::min()), "I11", "-2147483648"},
        {integer(std::numeric_limits<std::int32_t>::min()), "I10", "**********"},
        {integer(std::numeric_limits<std::int32_t>::max()), "I10", "2147483647"},
        {integer(5), "I0", ""},
        {integer(5), "I-3", ""},
        {integer(5), "I3.-1", "··5"},
    });
}

// The descriptor decides what is shown: each reads the item's value of its own kind, which an item
// of another kind leaves at nothing (the program's statements pair every item with its kind).
TEST(FieldEditors, EachDescriptorReadsTheValueOfItsKind) {
    expectFields({
        {text("1.5"), "F12.8", "···.00000000"},
        {real(1.5), "I3", "··0"},
        {integer(7), "A3", "···"},
        {integer(7), "E13.5", "···.00000E+00"},
    });
}

TEST(FieldEditors, NonFiniteRealsFillTheFieldWithAsterisks) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectFields({
        {real(inf), "F6.2", "******"},
        {real(-inf), "E13.5", "*************"},
        {real(nan), "F12.8", "************"},
        {real(nan), "E8.2", "********"},
    });
}

// Widths and digit counts travel as 32-bit values. A field wider than the record holds is not
// placed at all, and rendering it costs no more than any other: no constant format has one
// (constant_format.hpp), so only an editor handed it directly meets it.
TEST(FieldEditors, FieldsWiderThanTheRecordAreNotPlaced) {
    const std::int32_t huge = std::numeric_limits<std::int32_t>::max();
    const std::vector<std::pair<OutputItem, DataEdit>> fields{
        {real(1.5), {code::F, huge, 8, 2}},     {real(1.5), {code::F, huge, huge, 2}},
        {real(1.5), {code::E, huge, huge, 2}},  {real(1.5), {code::E, huge, 4, huge}},
        {integer(5), {code::I, huge, huge, 2}}, {text("x"), {code::A, huge, 1, 2}},
        {real(1e300), {code::E, huge, 4, 0}},
    };
    for (const auto& [item, edit] : fields) {
        Record record;
        record.owe(3);
        editItem(item, edit, record);
        EXPECT_EQ(record.chars(), "");
        EXPECT_EQ(record.pendingBlanks(), 3);
    }
}

// A field is placed whole, with the blanks owed in front of it, or, when they would pass the
// record's capacity, not at all: every editor, at every position up to the capacity, after owed
// blanks or none.
TEST(FieldEditors, AFieldPastTheCapacityIsNotPlaced) {
    const std::vector<std::pair<OutputItem, const char*>> fields{
        {real(0.57296961504), "F12.8"},
        {real(-1.5), "F12.8"},
        {real(0.0450413), "E13.5"},
        {real(-7.0540509e-9), "E12.6"},
        {real(1e10), "F12.8"},
        {real(0.3), "E22.16"},
        {integer(18), "I3"},
        {integer(-7), "I4.3"},
        {text("x1"), "A5"},
        {text("Err F"), "A3"},
        {real(1000), "F12.8"},
    };
    for (const auto& [item, descriptor] : fields) {
        const std::string field = render(item, parseEdit(descriptor));
        for (std::size_t used = Record::capacity - 24; used <= Record::capacity; ++used) {
            for (std::int64_t owed = 0; owed <= 3; ++owed) {
                Record record;
                record.append(std::string(used, '#'));
                record.owe(owed);
                editItem(item, parseEdit(descriptor), record);
                const auto blanks = static_cast<std::size_t>(owed);
                const bool fits = used + blanks + field.size() <= Record::capacity;
                ASSERT_EQ(record.chars(),
                          std::string(used, '#') + (fits ? std::string(blanks, ' ') + field : ""))
                    << descriptor << " after " << used << " characters and " << owed << "X";
            }
        }
    }
}

TEST(Record, ClaimingAFieldInPlace) {
    Record record;
    record.append("ab");
    record.owe(3);
    char* field = record.claim(4);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(record.chars(), "ab       "); // the owed blanks, then the field, blank
    EXPECT_EQ(record.pendingBlanks(), 0);
    field[3] = 'z';
    EXPECT_EQ(record.chars(), "ab      z");
    // An empty field is no field: the owed blanks stay owed.
    record.owe(2);
    EXPECT_EQ(record.claim(0), nullptr);
    EXPECT_EQ(record.chars(), "ab      z");
    EXPECT_EQ(record.pendingBlanks(), 2);
    // A field that would pass the capacity is not claimed, and nothing is placed.
    Record full;
    full.append(std::string(Record::capacity - 5, '#'));
    full.owe(2);
    EXPECT_EQ(full.claim(4), nullptr);
    EXPECT_EQ(full.chars().size(), Record::capacity - 5);
    ASSERT_NE(full.claim(3), nullptr);
    EXPECT_EQ(full.chars(), std::string(Record::capacity - 5, '#') + "     ");
    // Wider than the blocks of blanks.
    Record wide;
    ASSERT_NE(wide.claim(40), nullptr);
    EXPECT_EQ(wide.chars(), std::string(40, ' '));
}

TEST(FieldEditors, OwedBlanksGoInFrontOfTheField) {
    Record record;
    record.owe(4);
    editItem(text("x1"), parseEdit("A3"), record);
    EXPECT_EQ(record.chars(), "     x1");
    // An empty field places no owed blank.
    record.owe(2);
    editItem(text("x1"), parseEdit("A0"), record);
    EXPECT_EQ(record.chars(), "     x1");
    EXPECT_EQ(record.pendingBlanks(), 2);
}

} // namespace
} // namespace pelvor::formatter
