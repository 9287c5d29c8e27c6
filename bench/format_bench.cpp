// The iteration-row record rendered by formatRecords, next to the same record built with
// snprintf and with std::to_chars, each patched towards the program's layout (no zero before
// the point, E with the point first). snprintf and to_chars round the binary value correctly
// where the formatter rounds half up on 16 digits, so the three agree only for values away from
// those differences; the values used here are checked to give the same bytes before anything
// is timed.

#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "formatter/format_records.hpp"
#include "program/line_formats.hpp"

namespace {

namespace item = pelvor::formatter::items;

struct RowValues {
    int k;
    std::array<double, 4> x;
    double errX;
    double errF;
};

// Full-precision values like the iterates of a run, shown as iteration 1 of the report.
constexpr RowValues typicalRow{
    1,
    {1.0797103507581234, 0.88026520723456789, 0.72663001234567891, 0.60194263456789123},
    0.38926312345678912,
    0.045041298765432101};
// Short binary fractions: every value takes the formatter's exact-expansion path.
constexpr RowValues shortRow{2, {1.5, 1.25, 1.0, 0.75}, 0.5, 0.0625};

class LastRecord final : public pelvor::formatter::RecordSink {
public:
    void putRecord(std::string_view record) override {
        length = record.size();
        std::memcpy(chars.data(), record.data(), record.size());
    }
    std::string_view view() const { return {chars.data(), length}; }

private:
    std::array<char, 1024> chars{};
    std::size_t length = 0;
};

void formatterRow(const RowValues& v, LastRecord& sink) {
    const std::array items{item::integer(v.k), item::real(v.x[0]), item::real(v.x[1]),
                           item::real(v.x[2]), item::real(v.x[3]), item::real(v.errX),
                           item::real(v.errF)};
    pelvor::formatter::formatRecords<pelvor::program::formats::iterationRow>(items, sink);
}

// "  0.75000000" -> "   .75000000", " -0.50000000" -> "  -.50000000"; a minus sign before
// nothing but zeros goes.
void patchFixed(char* field, std::size_t width) {
    for (std::size_t z = 0; z + 1 < width; ++z) {
        if (field[z] == '0' && field[z + 1] == '.' &&
            (z == 0 || field[z - 1] == ' ' || field[z - 1] == '-')) {
            std::memmove(field + 1, field, z);
            field[0] = ' ';
            break;
        }
    }
    char* minus = static_cast<char*>(std::memchr(field, '-', width));
    if (minus != nullptr &&
        std::strspn(minus + 1, "0.") >= static_cast<std::size_t>(field + width - minus - 1)) {
        *minus = ' ';
    }
}

// The significand "-d.dddd" at p as the program shows it, "-.ddddd", at out; p is left past the
// exponent's letter. Returns the characters written.
std::size_t pointFirst(const char*& p, char* out) {
    std::size_t n = 0;
    if (*p == '-') {
        out[n++] = *p++;
    }
    out[n++] = '.';
    out[n++] = *p++;
    ++p; // the point
    for (int k = 0; k < 4; ++k) {
        out[n++] = *p++;
    }
    ++p; // the exponent's letter
    return n;
}

// "%.4E" gives d.ddddE+xx; the program shows .dddddE+yy with yy = xx + 1, in 13 positions.
void exponentField(double value, char* field) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4E", value);
    const char* p = text;
    char out[16];
    std::size_t n = pointFirst(p, out);
    const int exponent = std::atoi(p) + (value != 0.0 ? 1 : 0);
    n += static_cast<std::size_t>(std::snprintf(
        out + n, sizeof out - n, exponent > 99 || exponent < -99 ? "%+04d" : "E%+03d", exponent));
    std::memset(field, ' ', 13);
    std::memcpy(field + 13 - n, out, n);
}

std::string_view snprintfRow(const RowValues& v, std::array<char, 128>& buffer) {
    const int length = std::snprintf(buffer.data(), buffer.size(), "%3d  %12.8f%12.8f%12.8f%12.8f",
                                     v.k, v.x[0], v.x[1], v.x[2], v.x[3]);
    for (int column = 5; column < 53; column += 12) {
        patchFixed(buffer.data() + column, 12);
    }
    exponentField(v.errX, buffer.data() + length);
    exponentField(v.errF, buffer.data() + length + 13);
    return {buffer.data(), static_cast<std::size_t>(length) + 26};
}

// text[0, n) at the right of a field of width positions, blanks before it.
void rightJustify(const char* text, std::size_t n, char* field, std::size_t width) {
    std::memset(field, ' ', width - n);
    std::memcpy(field + width - n, text, n);
}

// F12.8: "0.75000000" -> ".75000000", "-0.50000000" -> "-.50000000"; a minus sign before nothing
// but zeros goes.
void toCharsFixed(double value, char* field) {
    char text[32];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 8).ptr;
    char* digits = text[0] == '-' ? text + 1 : text;
    if (digits[0] == '0' && digits[1] == '.') {
        std::memmove(digits, digits + 1, static_cast<std::size_t>(end - digits - 1));
        --end;
    }
    const char* start = text;
    if (text[0] == '-' && std::strspn(text + 1, "0.") >= static_cast<std::size_t>(end - text - 1)) {
        ++start;
    }
    rightJustify(start, static_cast<std::size_t>(end - start), field, 12);
}

// E13.5: "7.0541e-09" -> ".70541E-08", the exponent one more for the point first; beyond two
// digits the E gives way to the exponent's sign.
void toCharsExponent(double value, char* field) {
    char text[32];
    const char* end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 4).ptr;
    const char* p = text;
    char out[16];
    std::size_t n = pointFirst(p, out);
    int exponent = 0;
    const bool negative = *p == '-';
    std::from_chars(p + 1, end, exponent);
    exponent = (negative ? -exponent : exponent) + (value != 0.0 ? 1 : 0);
    const bool wide = exponent > 99 || exponent < -99;
    if (!wide) {
        out[n++] = 'E';
    }
    out[n++] = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        out[n++] = '0';
    }
    n = static_cast<std::size_t>(std::to_chars(out + n, out + sizeof out, magnitude).ptr - out);
    rightJustify(out, n, field, 13);
}

std::string_view toCharsRow(const RowValues& v, std::array<char, 128>& buffer) {
    char k[8];
    const char* kEnd = std::to_chars(k, k + sizeof k, v.k).ptr;
    rightJustify(k, static_cast<std::size_t>(kEnd - k), buffer.data(), 3);
    buffer[3] = ' ';
    buffer[4] = ' ';
    for (std::size_t i = 0; i < 4; ++i) {
        toCharsFixed(v.x[i], buffer.data() + 5 + 12 * i);
    }
    toCharsExponent(v.errX, buffer.data() + 53);
    toCharsExponent(v.errF, buffer.data() + 66);
    return {buffer.data(), 79};
}

bool sameRecord(const RowValues& v, benchmark::State& state) {
    LastRecord sink;
    formatterRow(v, sink);
    std::array<char, 128> buffer{};
    for (const auto& other : {snprintfRow, toCharsRow}) {
        if (other(v, buffer) != sink.view()) {
            state.SkipWithError(("records differ: \"" + std::string(sink.view()) + "\" and \"" +
                                 std::string(other(v, buffer)) + "\"")
                                    .c_str());
            return false;
        }
    }
    return true;
}

void formatRecordsIterationRow(benchmark::State& state, const RowValues& v) {
    if (!sameRecord(v, state)) {
        return;
    }
    LastRecord sink;
    for (auto _ : state) {
        formatterRow(v, sink);
        benchmark::DoNotOptimize(sink);
    }
}

void snprintfIterationRow(benchmark::State& state, const RowValues& v) {
    if (!sameRecord(v, state)) {
        return;
    }
    std::array<char, 128> buffer{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(snprintfRow(v, buffer));
        benchmark::ClobberMemory();
    }
}

void toCharsIterationRow(benchmark::State& state, const RowValues& v) {
    if (!sameRecord(v, state)) {
        return;
    }
    std::array<char, 128> buffer{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(toCharsRow(v, buffer));
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(formatRecordsIterationRow, typical, typicalRow);
BENCHMARK_CAPTURE(snprintfIterationRow, typical, typicalRow);
BENCHMARK_CAPTURE(toCharsIterationRow, typical, typicalRow);
BENCHMARK_CAPTURE(formatRecordsIterationRow, shortFractions, shortRow);
BENCHMARK_CAPTURE(snprintfIterationRow, shortFractions, shortRow);
BENCHMARK_CAPTURE(toCharsIterationRow, shortFractions, shortRow);

} // namespace
