/*
 * Checks the two steps that take a double to rounded decimal digits. digitString cuts the exact
 * expansion after sixteen significant digits, and roundDigits then rounds such a string half up,
 * in place. The second table builds its strings by hand, so a fault in the first step cannot hide
 * one in the second.
 */
#include "formatter/digit_string.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace pelvor::formatter {
namespace {

// Only the first count characters belong to the number; a count of 0, which rounding can leave,
// gives the empty string.
std::string digitsOf(const DigitString& r) {
    return std::string(r.digits.data(), static_cast<std::size_t>(r.count));
}

// The digits stand just after the decimal point: the value is 0.DIGITS times ten to the exponent,
// so 1234.5 is "12345" with exponent 4.
struct Expansion {
    double value;
    const char* digits;
    int exponent;
    bool negative;
};

// Trailing zeros are dropped after the cut, so 0.1 leaves just "1". Zero keeps a single "0" with
// exponent 0, and -0.0 loses its sign, while the smallest negative double keeps it.
TEST(DigitString, SixteenDigitsOfTheExactExpansionCutNotRounded) {
    const std::vector<Expansion> table{
        {0.75, "75", 0, false},
        {1.5, "15", 1, false},
        {-2.5, "25", 1, true},
        {1.0, "1", 1, false},
        {1e22, "1", 23, false},
        {1234.5, "12345", 4, false},
        {0.3, "2999999999999999", 0, false},   // 0.29999999999999998889...
        {0.1, "1", 0, false},                  // 0.10000000000000000555...
        {1e23, "9999999999999999", 23, false}, // 99999999999999991611392
        {123456789012345678.0, "1234567890123456", 18, false},
        {0.57296961504, "5729696150399999", 0, false},
        {7.0540509e-9, "70540509", -8, false}, // 7.0540509000000003449...e-9,
        // The 17th digit rounds up and carries into the 16th: 1.61268048389109397...
        {1.612680483891094, "1612680483891093", 1, false},
        {1.557003701211364, "1557003701211363", 1, false},
        // The 17th digit is a true 0: 0.60478313536192840338...
        {0.6047831353619284, "6047831353619284", 0, false},
        {std::numeric_limits<double>::max(), "1797693134862315", 309, false},
        {std::numeric_limits<double>::min(), "2225073858507201", -307, false},
        {std::numeric_limits<double>::denorm_min(), "4940656458412465", -323, false},
        {-std::numeric_limits<double>::denorm_min(), "4940656458412465", -323, true},
        {0.0, "0", 0, false},
        {-0.0, "0", 0, false},
    };
    for (const Expansion& e : table) {
        const DigitString r = digitString(e.value);
        EXPECT_EQ(digitsOf(r), e.digits) << e.value;
        EXPECT_EQ(r.exponent, e.exponent) << e.value;
        EXPECT_EQ(r.negative, e.negative) << e.value;
    }
}

// n is how many leading digits to keep. carried is true only when the carry leaves the first
// digit: "96" to 1 becomes "1" with the exponent one higher, whereas "12994" to 3 becomes "13"
// with the exponent unchanged.
struct Rounding {
    const char* digits;
    int exponent;
    bool negative;
    std::int64_t n;
    const char* roundedDigits;
    int roundedExponent;
    bool roundedNegative;
    bool carried;
};

// Only the first dropped digit decides: "124999" to 2 looks at the 4 and stays "12". With n = 0
// that is the string's first digit, so "5" becomes "1" one place up, and "4999" becomes empty and
// loses its sign.
TEST(DigitString, HalfUpRoundingOnTheDigitString) {
    const std::vector<Rounding> table{
        {"75", 0, false, 8, "75", 0, false, false},   // shorter: unchanged
        {"123", 0, false, 3, "123", 0, false, false}, // as long: unchanged
        {"5729696150399999", 0, false, 8, "57296962", 0, false, false},
        {"125", 0, false, 2, "13", 0, false, false}, // a tie goes up
        {"124999", 0, false, 2, "12", 0, false, false},
        {"12994", 0, false, 3, "13", 0, false, false}, // carry; trailing zero dropped
        {"1299", 0, false, 2, "13", 0, false, false},
        {"9999999999", 1, false, 9, "1", 2, false, true}, // carry out of the first digit
        {"9999999999", 1, true, 9, "1", 2, true, true},
        {"96", -3, true, 1, "1", -2, true, true},
        {"5", -8, true, 0, "1", -7, true, true},     // n = 0, first digit 5
        {"4999", -8, true, 0, "", -8, false, false}, // n = 0, nothing left
        {"1", -8, true, 0, "", -8, false, false},
        {"0", 0, false, 0, "", 0, false, false},
        {"0", 0, false, 5, "0", 0, false, false},
        {"1000000000000005", 1, true, 15, "100000000000001", 1, true, false},
        {"9999999999999999", 3, false, 15, "1", 4, false, true},
    };
    for (const Rounding& t : table) {
        DigitString r;
        // The count is the text's length without its terminator, and it bounds both the copy and
        // what digitsOf reads back.
        r.count = static_cast<int>(std::string(t.digits).size());
        std::copy_n(t.digits, r.count, r.digits.begin());
        r.exponent = t.exponent;
        r.negative = t.negative;
        const bool carried = roundDigits(r, t.n);
        EXPECT_EQ(digitsOf(r), t.roundedDigits) << t.digits << " to " << t.n;
        EXPECT_EQ(r.exponent, t.roundedExponent) << t.digits << " to " << t.n;
        EXPECT_EQ(r.negative, t.roundedNegative) << t.digits << " to " << t.n;
        EXPECT_EQ(carried, t.carried) << t.digits << " to " << t.n;
    }
}

} // namespace
} // namespace pelvor::formatter
