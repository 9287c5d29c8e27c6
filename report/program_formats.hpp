#pragma once
// The six formats of the program, byte for byte.

#include "report/format.hpp"

namespace pelvor::report::formats {

extern const Format headingScreen; // (A3, 6(4X, A5, 4X))
extern const Format headingFile;   // (A3, 6(A9, 4X))
extern const Format startRow;      // (I3, 2X, 4(F12.8))
extern const Format iterationRow;  // (I3, 2X, 4(F12.8), 2(E13.5))
extern const Format solutionLine;  // (A3, I1, A2, F11.8)
extern const Format errorLine;     // (A15, E12.6)

} // namespace pelvor::report::formats
