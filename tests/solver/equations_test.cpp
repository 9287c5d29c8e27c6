/*
 * Checks the residual and its Jacobian at a point where the arithmetic is exact, then checks the
 * two against each other at another point by differences. Matrix entries are reached through at(i,
 * j), which counts from 1, while vectors and the expected rows count from 0.
 */
#include "solver/equations.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace pelvor::solver {
namespace {

// Short binary fractions, so the expected values are exact doubles, -0.3046875 being -39/128, and
// can be compared without a tolerance.
const Vector start{1.5, 1.25, 1.0, 0.75};

TEST(Equations, ResidualAtTheStartVectorIsExact) {
    Vector fx{};
    evalResidual(start, fx);
    const Vector expected{-0.3046875, -0.2001953125, -0.125, -0.0732421875};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fx[i], expected[i]) << "f" << i + 1;
    }
}

TEST(Equations, JacobianAtTheStartVectorIsExactRowByRow) {
    Matrix jac{};
    evalJacobian(start, jac);
    const std::array<std::array<double, 4>, 4> rows{{
        {-2.484375, 2, 0, 0},
        {0.84375, -2.35546875, 1.15625, 0},
        {0, 0.875, -2.25, 1.125},
        {0, 0, 0.90625, -2.16796875},
    }};
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            EXPECT_EQ(jac[at(i, j)], rows[i - 1][j - 1]) << "row " << i << " column " << j;
        }
    }
}

TEST(Equations, JacobianWritesAllSixteenEntriesWithPositiveZeros) {
    Matrix jac;
    // An entry that is never written stays NaN and is caught by the last loop.
    jac.fill(-std::numeric_limits<double>::quiet_NaN());
    evalJacobian(start, jac);
    const std::array<std::array<int, 2>, 6> zeros{{{1, 3}, {1, 4}, {2, 4}, {3, 1}, {4, 1}, {4, 2}}};
    for (const auto& [i, j] : zeros) {
        // All bits zero means +0; a -0 has its sign bit set and would pass an ordinary comparison.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(jac[at(i, j)]), 0U) << i << "," << j;
    }
    for (double entry : jac) {
        EXPECT_FALSE(std::isnan(entry));
    }
}

TEST(Equations, JacobianMatchesDifferencesOfTheResidual) {
    // Each entry is the exact partial derivative: a central difference agrees closely.
    const Vector x{0.9, 0.8, 0.7, 0.6};
    Matrix jac{};
    evalJacobian(x, jac);
    // Rounding contributes about 1e-16 / 1e-6 = 1e-10 to the slope, well inside the 1e-8 allowed;
    // a much smaller h would enlarge it.
    const double h = 1e-6;
    for (int j = 1; j <= 4; ++j) {
        Vector up = x;
        Vector down = x;
        up[static_cast<std::size_t>(j - 1)] += h;
        down[static_cast<std::size_t>(j - 1)] -= h;
        Vector fUp{};
        Vector fDown{};
        evalResidual(up, fUp);
        evalResidual(down, fDown);
        for (int i = 1; i <= 4; ++i) {
            const double slope =
                (fUp[static_cast<std::size_t>(i - 1)] - fDown[static_cast<std::size_t>(i - 1)]) /
                (2 * h);
            EXPECT_NEAR(jac[at(i, j)], slope, 1e-8) << i << "," << j;
        }
    }
}

} // namespace
} // namespace pelvor::solver
