#include "runtime/math_error.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "platform/console.hpp"
#include "platform/fault_codes.hpp"
#include "platform/fpu.hpp"
#include "runtime/end_program.hpp"

namespace pelvor::runtime {

namespace {

namespace faultCode = platform::faultCode;

// Indexed by code - faultCode::invalid.
constexpr std::array<std::string_view, 12> reasonTexts{
    "invalid",   "denormal",       "divide by 0",     "overflow",
    "underflow", "inexact",        "unemulated",      "square root",
    "",          "stack overflow", "stack underflow", "explicitly generated",
};
static_assert(reasonTexts.size() == faultCode::explicitlyGenerated - faultCode::invalid + 1);

bool trapsLive = false;

void put(char* out, std::size_t& used, std::string_view bytes) {
    std::memcpy(out + used, bytes.data(), bytes.size());
    used += bytes.size();
}

} // namespace

void reportMathError(int code) {
    // Runs inside the trap handler: plain stores into a stack buffer and one write.
    std::array<char, 96> bytes;
    std::size_t used = 0;
    const int number = (code - 0x80) & 0x7F;
    const char digits[] = {static_cast<char>('0' + number / 10 % 10),
                           static_cast<char>('0' + number % 10)};
    put(bytes.data(), used, "\r\nrun-time error M61");
    put(bytes.data(), used, std::string_view(digits, 2));
    put(bytes.data(), used, ": MATH\r\n- floating-point error: ");
    if (code >= faultCode::invalid && code <= faultCode::explicitlyGenerated) {
        put(bytes.data(), used, reasonTexts[static_cast<std::size_t>(code - faultCode::invalid)]);
    }
    put(bytes.data(), used, "\r\n");
    platform::writeStandardError(std::string_view(bytes.data(), used));
    endProgram(code);
}

void armFloatingPoint() {
    trapsLive = platform::enableFloatingPointTraps(reportMathError);
}

void checkMathFlags() {
    if (trapsLive) {
        return;
    }
    if (const int code = platform::raisedFloatingPointFault(); code != 0) {
        reportMathError(code);
    }
}

} // namespace pelvor::runtime
