#pragma once
// The fixed-form report with which a floating-point trap ends the run.

namespace pelvor::runtime {

// Called with one of the fault codes of platform/fault_codes.hpp in place of the faulting operation
// (from the trap handler): writes the report with async-signal-safe calls only, then
// endProgram(code). Never returns.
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
