#pragma once
// The one nonlinear system the program solves, F(x) = 0 in four unknowns, and its Jacobian.
//
// Every operation is written out in the order the results are defined by, so that the printed
// digits do not depend on the compiler: products before sums, a cube as (x*x)*x, and each
// component rounded to double once, when it is stored.

#include "solver/vectors.hpp"

namespace pelvor::solver {

// fx := F(x). At the start vector (1.5, 1.25, 1.0, 0.75) every operation is exact:
// fx = (-0.3046875, -0.2001953125, -0.125, -0.0732421875).
void evalResidual(const Vector& x, Vector& fx);

// All sixteen entries of jac := the Jacobian at x, the six structural zeros included (as +0),
// so nothing of the matrix's earlier contents survives.
void evalJacobian(const Vector& x, Matrix& jac);

} // namespace pelvor::solver
