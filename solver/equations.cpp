/*
 * Evaluates the four residuals and their analytic partial derivatives at x. The two functions must
 * change together: each Jacobian element is the derivative of one residual by one unknown.
 */
#include "solver/equations.hpp"

namespace pelvor::solver {

void evalResidual(const Vector& x, Vector& fx) {
    const double x1 = x[0];
    const double x2 = x[1];
    const double x3 = x[2];
    const double x4 = x[3];
    double p = 0.0;
    double c = 0.0;

    // Terms are added one at a time in a fixed order, since regrouping could change the last bits.
    // With x1 = 1.5 and x2 = 1.25, fx[0] is -0.3046875.
    p = -(x1 * 2.0625);
    c = ((x1 * x1) * x1) * 0.0625;
    p = p - c;
    p = p + x2 * 2.0;
    p = p + 0.5;
    fx[0] = p;

    p = ((x3 - x1) * x2) * 0.125;
    c = ((x2 * x2) * x2) * 0.0625;
    p = p - c;
    p = p + x3;
    p = p - x2 * 2.0;
    p = p + x1;
    fx[1] = p;

    p = ((x4 - x2) * x3) * 0.125;
    c = ((x3 * x3) * x3) * 0.0625;
    p = p - c;
    p = p - x3 * 2.0;
    p = p + x4;
    p = p + x2;
    fx[2] = p;

    p = -(x4 * 1.9375);
    c = ((x4 * x4) * x4) * 0.0625;
    p = p - c;
    p = p - (x3 * x4) * 0.125;
    p = p + x3;
    p = p + 0.5;
    fx[3] = p;
}

void evalJacobian(const Vector& x, Matrix& jac) {
    const double x1 = x[0];
    const double x2 = x[1];
    const double x3 = x[2];
    const double x4 = x[3];

    // The factor 0.1875 is 3 * 0.0625, from differentiating the cubic term; x1 = 1.5 gives
    // -2.484375.
    jac[at(1, 1)] = -2.0625 - (x1 * x1) * 0.1875;
    jac[at(1, 2)] = 2.0;
    // Zeros are stored too, because factorLU reads the whole block.
    jac[at(1, 3)] = 0.0;
    jac[at(1, 4)] = 0.0;

    jac[at(2, 1)] = 1.0 - x2 * 0.125;
    jac[at(2, 2)] = (-2.0 - (x2 * x2) * 0.1875) + (x3 - x1) * 0.125;
    jac[at(2, 3)] = x2 * 0.125 + 1.0;
    jac[at(2, 4)] = 0.0;

    jac[at(3, 1)] = 0.0;
    jac[at(3, 2)] = 1.0 - x3 * 0.125;
    jac[at(3, 3)] = (-2.0 - (x3 * x3) * 0.1875) + (x4 - x2) * 0.125;
    jac[at(3, 4)] = x3 * 0.125 + 1.0;

    jac[at(4, 1)] = 0.0;
    jac[at(4, 2)] = 0.0;
    jac[at(4, 3)] = 1.0 - x4 * 0.125;
    jac[at(4, 4)] = (-1.9375 - x3 * 0.125) - (x4 * x4) * 0.1875;
}

} // namespace pelvor::solver
