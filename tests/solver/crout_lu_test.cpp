/*
 * Factors small matrices in place, solves with the factors, and checks the results against worked
 * values, the product of the factors and entries that must stay as they were. Both factors share
 * the matrix's storage: L on and below the diagonal, U above it, with U's diagonal of ones not
 * stored. factorLU comes first, and solveLU then takes its result with the same order. The
 * right-hand side is overwritten, so a test that needs it again must keep its own copy.
 */
#include "solver/crout_lu.hpp"

#include <array>
#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "solver/equations.hpp"

namespace pelvor::solver {
namespace {

using Bits16 = std::array<std::uint64_t, 16>;
// Bit patterns are stricter than ==: +0 and -0 differ, and a NaN equals itself.
Bits16 bits16(const Matrix& m) {
    return std::bit_cast<Bits16>(m);
}

// Fills the entries outside the order under test, so that a write there shows as a changed value.
constexpr double sentinel = 12345.678;

Matrix startJacobian() {
    Matrix jac{};
    evalJacobian({1.5, 1.25, 1.0, 0.75}, jac);
    return jac;
}

TEST(CroutLU, FactorsOfTheStartJacobianKeepTheBand) {
    Matrix a = startJacobian();
    factorLU(4, a);
    // L: the diagonal and the band below it.
    EXPECT_NEAR(a[at(1, 1)], -2.484375, 1e-15);
    // L(2,2) = -2.35546875 - 0.84375 * (-0.805) = -1.676, within 0.005 of -1.68.
    EXPECT_NEAR(a[at(2, 2)], -1.68, 0.005);
    EXPECT_NEAR(a[at(3, 3)], -1.65, 0.005);
    EXPECT_NEAR(a[at(4, 4)], -1.55, 0.005);
    // Elimination subtracts only products with a zero from these entries, so they keep the
    // matrix's values exactly.
    EXPECT_EQ(a[at(2, 1)], 0.84375);
    EXPECT_EQ(a[at(3, 2)], 0.875);
    EXPECT_EQ(a[at(4, 3)], 0.90625);
    // U: the band above the unit diagonal.
    EXPECT_NEAR(a[at(1, 2)], -0.805, 0.0005);
    EXPECT_NEAR(a[at(2, 3)], -0.690, 0.0005);
    EXPECT_NEAR(a[at(3, 4)], -0.683, 0.0005);
    // The zeros of the tridiagonal matrix stay zero.
    for (const auto& [i, j] : {std::pair{3, 1}, {4, 1}, {4, 2}, {1, 3}, {1, 4}, {2, 4}}) {
        EXPECT_EQ(a[at(i, j)], 0.0) << i << "," << j;
    }
}

TEST(CroutLU, FactorsReproduceTheMatrix) {
    const Matrix original = startJacobian();
    Matrix a = original;
    factorLU(4, a);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= 4; ++k) {
                // The stored entry at k = j belongs to L, so U's 1 there has to be supplied by
                // hand.
                const double l = k <= i ? a[at(i, k)] : 0.0;
                const double u = k == j ? 1.0 : (k < j ? a[at(k, j)] : 0.0);
                sum += l * u;
            }
            EXPECT_NEAR(sum, original[at(i, j)], 1e-15) << i << "," << j;
        }
    }
}

TEST(CroutLU, FirstStepFromTheStartVector) {
    Matrix a = startJacobian();
    factorLU(4, a);
    Vector b{};
    evalResidual({1.5, 1.25, 1.0, 0.75}, b);
    Vector sol{};
    solveLU(4, a, b, sol);
    EXPECT_NEAR(sol[0], 0.420, 0.0005);
    EXPECT_NEAR(sol[1], 0.370, 0.0005);
    EXPECT_NEAR(sol[2], 0.273, 0.0005);
    EXPECT_NEAR(sol[3], 0.148, 0.0005);
    EXPECT_EQ(b, sol);
    // The start vector minus the step is the iterate of row 1 of the table.
    EXPECT_NEAR(1.5 - sol[0], 1.07971035, 5e-9);
    EXPECT_NEAR(0.75 - sol[3], 0.60194263, 5e-9);
}

TEST(CroutLU, OrderOneDividesOnce) {
    Matrix a;
    a.fill(sentinel);
    a[at(1, 1)] = 4.0;
    const Matrix before = a;
    factorLU(1, a);
    // With order 1 there is no U entry to divide, so the factoring changes nothing; the one
    // division, 3 / 4 = 0.75, falls to solveLU.
    EXPECT_EQ(a, before);
    Vector b{3.0, sentinel, sentinel, sentinel};
    Vector sol{sentinel, sentinel, sentinel, sentinel};
    solveLU(1, a, b, sol);
    EXPECT_EQ(b, (Vector{0.75, sentinel, sentinel, sentinel}));
    EXPECT_EQ(sol, (Vector{0.75, sentinel, sentinel, sentinel}));
}

TEST(CroutLU, OrderTwoTouchesOnlyItsBlock) {
    Matrix a;
    a.fill(sentinel);
    a[at(1, 1)] = 2.0;
    a[at(2, 1)] = 1.0;
    a[at(1, 2)] = 3.0;
    a[at(2, 2)] = 5.0;
    Matrix expected = a;
    expected[at(1, 2)] = 1.5;
    expected[at(2, 2)] = 5.0 - 1.0 * 1.5;
    factorLU(2, a);
    EXPECT_EQ(bits16(a), bits16(expected));
    // [2 3; 1 5] x = [8; 11] has the solution (1, 2).
    Vector b{8.0, 11.0, sentinel, sentinel};
    Vector sol{sentinel, sentinel, sentinel, sentinel};
    solveLU(2, a, b, sol);
    // Forward: 8 / 2 = 4, then (11 - 1 * 4) / 3.5 = 2. Back: 4 - 1.5 * 2 = 1.
    EXPECT_EQ(sol, (Vector{1.0, 2.0, sentinel, sentinel}));
    EXPECT_EQ(b, sol);
}

TEST(CroutLU, OrderThreeLeavesTheRestUntouched) {
    Matrix full = startJacobian();
    Matrix a;
    a.fill(sentinel);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            a[at(i, j)] = full[at(i, j)];
        }
    }
    factorLU(3, a);
    // Component i of the right-hand side is i, which is what the row products are compared with at
    // the end.
    Vector b{1.0, 2.0, 3.0, sentinel};
    Vector sol{sentinel, sentinel, sentinel, sentinel};
    solveLU(3, a, b, sol);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(a[at(4, k)], sentinel);
        EXPECT_EQ(a[at(k, 4)], sentinel);
    }
    EXPECT_EQ(b[3], sentinel);
    EXPECT_EQ(sol[3], sentinel);
    // And the solution solves the leading block.
    for (int i = 1; i <= 3; ++i) {
        double row = 0.0;
        for (int j = 1; j <= 3; ++j) {
            row += full[at(i, j)] * sol[static_cast<std::size_t>(j - 1)];
        }
        EXPECT_NEAR(row, static_cast<double>(i), 1e-14);
    }
}

} // namespace
} // namespace pelvor::solver
