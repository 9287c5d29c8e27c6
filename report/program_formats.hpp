#pragma once
// The six formats of the program, byte for byte, each also decoded when the program is compiled.

#include "report/constant_format.hpp"

namespace pelvor::report::formats {

extern const ConstantFormat headingScreen; // (A3, 6(4X, A5, 4X))
extern const ConstantFormat headingFile;   // (A3, 6(A9, 4X))
extern const ConstantFormat startRow;      // (I3, 2X, 4(F12.8))
extern const ConstantFormat iterationRow;  // (I3, 2X, 4(F12.8), 2(E13.5))
extern const ConstantFormat solutionLine;  // (A3, I1, A2, F11.8)
extern const ConstantFormat errorLine;     // (A15, E12.6)

} // namespace pelvor::report::formats
