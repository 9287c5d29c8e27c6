#pragma once
// The kind of the input/output statement in progress or last begun. The report output sets it
// at the start of every statement and of closeAllUnits; only the I/O error report reads it.

namespace pelvor::runtime {

enum class Statement { none, open, write, close };

inline Statement currentStatement = Statement::none;

} // namespace pelvor::runtime
