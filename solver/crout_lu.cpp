#include "solver/crout_lu.hpp"

namespace pelvor::solver {

void factorLU(std::int32_t n, Matrix& a) {
    // First row of U; the first column of the matrix is already the first column of L.
    for (int j = 2; j <= n; ++j) {
        a[at(1, j)] = a[at(1, j)] / a[at(1, 1)];
    }
    for (int i = 2; i <= n - 1; ++i) {
        for (int j = i; j <= n; ++j) { // column i of L
            for (int k = 1; k <= i - 1; ++k) {
                a[at(j, i)] = a[at(j, i)] - a[at(j, k)] * a[at(k, i)];
            }
        }
        for (int j = i + 1; j <= n; ++j) { // row i of U
            for (int k = 1; k <= i - 1; ++k) {
                a[at(i, j)] = a[at(i, j)] - a[at(i, k)] * a[at(k, j)];
            }
            a[at(i, j)] = a[at(i, j)] / a[at(i, i)];
        }
    }
    // The last diagonal element of L is never a divisor here.
    for (int k = 1; k <= n - 1; ++k) {
        a[at(n, n)] = a[at(n, n)] - a[at(n, k)] * a[at(k, n)];
    }
}

void solveLU(std::int32_t n, const Matrix& a, Vector& b, Vector& sol) {
    b[0] = b[0] / a[at(1, 1)];
    for (int i = 2; i <= n; ++i) {
        for (int j = 1; j <= i - 1; ++j) {
            b[i - 1] = b[i - 1] - a[at(i, j)] * b[j - 1];
        }
        b[i - 1] = b[i - 1] / a[at(i, i)];
    }
    // U has a unit diagonal: no division on the way back.
    for (int i = n - 1; i >= 1; --i) {
        for (int j = i + 1; j <= n; ++j) {
            b[i - 1] = b[i - 1] - a[at(i, j)] * b[j - 1];
        }
    }
    for (int i = 1; i <= n; ++i) {
        sol[i - 1] = b[i - 1];
    }
}

} // namespace pelvor::solver
