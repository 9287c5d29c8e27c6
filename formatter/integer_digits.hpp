#pragma once
// The decimal digits of an integer, written right to left so that they end where a field ends:
// the field editors lay out a field from its last character back, so that no length is known in
// advance and nothing is copied.
//
//   digitsBackwards(57296962, 8, end)  -> "57296962" in [end - 8, end)
//   digitsBackwards(7, 3, end)         -> "007"
//
// Eight digits go at once through one 64-bit word, as the eight places of F12.8 do; the rest in
// pairs from a table.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pelvor::formatter {

// base^0 to base^(n-1).
template <std::size_t n> constexpr std::array<std::uint64_t, n> powersOf(std::uint64_t base) {
    std::array<std::uint64_t, n> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < n; ++k) {
        p[k] = p[k - 1] * base;
    }
    return p;
}

inline constexpr std::array<std::uint64_t, 20> powersOfTen = powersOf<20>(10);

// The number of decimal digits of value, none for 0: 7 -> 1, 1000 -> 4. From the bit length:
// 1233 / 4096 is just above log10(2), so the estimate is the count or one less, which one
// comparison settles.
constexpr int digitCount(std::uint64_t value) {
    const int estimate = (static_cast<int>(std::bit_width(value)) * 1233) >> 12;
    return estimate + (value >= powersOfTen[static_cast<std::size_t>(estimate)] ? 1 : 0);
}

// The eight digits of value < 10^8 as ASCII into out[0..7], leading zeros included:
//   eightDigits(1234, out) -> "00001234"
// They are made in one 64-bit word, the first digit in its lowest byte. The word holds two
// 32-bit lanes of four digits each, which are split into 16-bit lanes of two and then bytes of
// one, in every lane at once: n * 10486 >> 20 is n / 100 for every n < 10^4 and n * 103 >> 10 is
// n / 10 for every n < 100, and no product reaches into the next lane. The bytes are stored by
// their place in the word, not by the target's byte order (the compiler makes one store of it).
constexpr void eightDigits(std::uint32_t value, char* out) {
    const std::uint64_t halves = value / 10000 | std::uint64_t{value % 10000} << 32;
    const std::uint64_t hundreds = (halves * 10486 >> 20) & 0x0000007F'0000007F;
    const std::uint64_t quarters = hundreds | (halves - 100 * hundreds) << 16;
    const std::uint64_t tens = (quarters * 103 >> 10) & 0x000F000F'000F000F;
    const std::uint64_t digits = (tens | (quarters - 10 * tens) << 8) + 0x30303030'30303030;
    auto byte = [digits](int k) { return static_cast<char>(digits >> (8 * k) & 0xFF); };
    out[0] = byte(0);
    out[1] = byte(1);
    out[2] = byte(2);
    out[3] = byte(3);
    out[4] = byte(4);
    out[5] = byte(5);
    out[6] = byte(6);
    out[7] = byte(7);
}

inline constexpr std::string_view digitPairs = "00010203040506070809101112131415161718192021222324"
                                               "25262728293031323334353637383940414243444546474849"
                                               "50515253545556575859606162636465666768697071727374"
                                               "75767778798081828384858687888990919293949596979899";

// The `count` lowest decimal digits of value, leading zeros included, ending just before `end`;
// returns where they begin. Any count: past the value's own digits come zeros. Always inlined:
// at each place it is used the count is all but known, and most of the body falls away.
[[gnu::always_inline]] inline char* digitsBackwards(std::uint32_t value, std::int64_t count,
                                                    char* end) {
    for (; count >= 8; count -= 8) {
        const std::uint32_t eight = value % 100'000'000;
        value /= 100'000'000;
        end -= 8;
        eightDigits(eight, end);
    }
    // Fewer than eight left: at most one step of four, one of two and one of one, without a
    // loop to set up for the two or three digits of a counter or an exponent.
    auto pair = [&end](std::uint32_t twoDigits) {
        end -= 2;
        std::memcpy(end, digitPairs.data() + 2 * std::size_t{twoDigits}, 2);
    };
    if (count >= 4) {
        const std::uint32_t four = value % 10000;
        value /= 10000;
        pair(four % 100);
        pair(four / 100);
        count -= 4;
    }
    if (count >= 2) {
        pair(value % 100);
        value /= 100;
        count -= 2;
    }
    if (count == 1) {
        *--end = static_cast<char>('0' + value % 10);
    }
    return end;
}

} // namespace pelvor::formatter
