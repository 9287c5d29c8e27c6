#pragma once
// The modified Newton iteration: the program's main routine and all of its control logic.

#include <bit>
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

// The system of test_system.hpp with the start vector (1.5, 1.25, 1.0, 0.75).
const System& fixedSystem();

// The single-precision value of 1.0e-8 widened exactly to double, slightly below 1.0e-8.
inline constexpr double tol = std::bit_cast<double>(std::uint64_t{0x3E45798EE0000000});
inline constexpr std::int32_t maxIter = 50;
inline constexpr std::int32_t pauseAfter = 10;

// Largest magnitude of the four components, exact (no rounding inside the loop).
double largestMagnitude(const Vector& v);

// Runs the whole iteration. Returns 0 after maxIter iterations without convergence (the report
// file closed); on convergence it writes the solution report and calls stopProgram, and returns
// 0 only if that returns.
std::int32_t runDriver(const System& system, OutputRequests& out);

} // namespace pelvor::solver
