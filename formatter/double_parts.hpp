#pragma once
// A finite, non-negative double as the integer significand times a power of two it stands for,
// read from its bits:
//   1.5            -> 3 * 2^51 * 2^-52           (significand 0x18000000000000, exponent -52)
//   denorm_min     -> 1 * 2^-1074
// and the decimal exponent that such a power of two has.

#include <bit>
#include <cstdint>

namespace pelvor::formatter {

struct DoubleParts {
    static constexpr int significandBits = 52;
    static constexpr std::uint64_t hiddenBit = std::uint64_t{1} << significandBits;

    std::uint64_t significand = 0; // m: below 2^53; at least 2^52 for a normal value
    int exponent = 0;              // q: the value is m * 2^q

    constexpr bool normal() const { return significand >= hiddenBit; }
};

constexpr DoubleParts doubleParts(double magnitude) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biased = static_cast<int>(bits >> DoubleParts::significandBits); // no sign bit
    const std::uint64_t fraction = bits & (DoubleParts::hiddenBit - 1);
    if (biased == 0) {
        return {fraction, -1074};
    }
    return {fraction | DoubleParts::hiddenBit, biased - 1075};
}

// floor(n * log10(2)), the decimal exponent of 2^n: 78913 / 2^18 is close enough to log10(2) for
// every n from -1100 to 1100, past the exponents of any double.
//   decimalExponentOf(0) -> 0, decimalExponentOf(10) -> 3 (1024), decimalExponentOf(-1) -> -1
constexpr int decimalExponentOf(int n) {
    return (n * 78913) >> 18;
}

} // namespace pelvor::formatter
