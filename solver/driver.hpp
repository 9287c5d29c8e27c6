#pragma once
// The modified Newton iteration: the program's main routine and all of its control logic.

#include <cstdint>

#include "solver/output_requests.hpp"
#include "solver/vectors.hpp"

namespace pelvor::solver {

// The system being solved: its residual, its Jacobian and the start vector. The program uses
// only fixedSystem(); tests run the same driver on small contrived systems.
struct System {
    void (*residual)(const Vector& x, Vector& fx);
    void (*jacobian)(const Vector& x, Matrix& jac);
    Vector start;
};

// The system of equations.hpp with the start vector (1.5, 1.25, 1.0, 0.75).
const System& fixedSystem();

// The tolerance is the single-precision constant 1.0E-8 widened to double: both error measures are
// compared with that value, slightly below 1.0e-8, not with the double nearest 1.0e-8.
inline constexpr double tol = double{1.0e-8F};
inline constexpr std::int32_t maxIter = 50;
inline constexpr std::int32_t pauseAfter = 10;

// Largest magnitude of the four components, exact (no rounding inside the loop).
double largestMagnitude(const Vector& v);

// Runs the whole iteration. Returns 0 after maxIter iterations without convergence (the report
// file closed); on convergence it writes the solution report and calls stopProgram, and returns
// 0 only if that returns.
std::int32_t runDriver(const System& system, OutputRequests& out);

} // namespace pelvor::solver
