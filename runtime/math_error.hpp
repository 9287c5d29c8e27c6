#pragma once
// The fixed-form report with which a floating-point trap ends the run.

namespace pelvor::runtime {

// Floating-point fault codes 0x81 to 0x8C; the exit status is the code itself.
namespace mathFault {
inline constexpr int invalid = 0x81;
inline constexpr int denormal = 0x82;
inline constexpr int divideByZero = 0x83;
inline constexpr int overflow = 0x84;
inline constexpr int underflow = 0x85;
inline constexpr int inexact = 0x86;
inline constexpr int unemulated = 0x87;
inline constexpr int squareRoot = 0x88;
inline constexpr int unnamed = 0x89;
inline constexpr int stackOverflow = 0x8A;
inline constexpr int stackUnderflow = 0x8B;
inline constexpr int explicitlyGenerated = 0x8C;
} // namespace mathFault

// Called in place of the faulting operation (from the trap handler): writes the report with
// async-signal-safe calls only, then endProgram(code). Never returns.
[[noreturn]] void reportMathError(int code);

// Arms the floating-point settings of the whole run: round to nearest; invalid operation,
// division by zero and overflow end the run with reportMathError; underflow, denormal and
// inexact results pass silently. Where the machine cannot trap, checkMathFlags() reports the
// same faults from the exception flags.
void armFloatingPoint();

// Reports a pending fault from the exception flags when the machine could not trap; a no-op
// where traps are live.
void checkMathFlags();

} // namespace pelvor::runtime
