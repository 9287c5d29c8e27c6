#pragma once
// One value handed to an output statement.

#include <cstdint>
#include <string_view>

namespace pelvor::formatter {

// Which of its values a statement reads is the descriptor's to say (A the text, I the integer, F
// and E the real); the others stay empty.
struct OutputItem {
    std::int32_t integer = 0;
    // A byte string with an explicit length: any byte values, no terminator.
    std::string_view text{};
    double real = 0.0;
};

// The items in short, for code that builds a statement's item list: `using namespace items;`.
namespace items {
constexpr OutputItem text(std::string_view t) {
    return {0, t, 0.0};
}
constexpr OutputItem integer(std::int32_t v) {
    return {v, {}, 0.0};
}
constexpr OutputItem real(double v) {
    return {0, {}, v};
}
} // namespace items

} // namespace pelvor::formatter
