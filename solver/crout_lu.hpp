#pragma once
// LU factorization in Crout's form without pivoting, and the substitutions with its factors.
//
// The matrix is stored column by column with leading dimension 4 whatever n is (1 to 4), and
// only the leading n by n block is read or written. After factorLU the lower triangle, diagonal
// included, holds L; the strict upper triangle holds U, whose unit diagonal is not stored.
// Every update is one statement on a stored element, rounded to double before the next term.
// A zero divisor is not tested for: it raises the floating-point fault.

#include <cstdint>

#include "solver/vectors.hpp"

namespace pelvor::solver {

void factorLU(std::int32_t n, Matrix& a);

// Solves L*U*sol = b with the factors in a (unchanged). b is consumed: it holds y (L*y = b) after
// the forward pass and the solution at the end; sol receives a copy of the solution.
void solveLU(std::int32_t n, const Matrix& a, Vector& b, Vector& sol);

} // namespace pelvor::solver
