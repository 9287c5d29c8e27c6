#pragma once
// The vectors and the matrix of the iteration, as the program stores them.

#include <array>
#include <cstddef>

namespace pelvor::solver {

// Four components; component i (1 to 4) is element i-1.
using Vector = std::array<double, 4>;

// 4 by 4, column by column with leading dimension 4: element (i, j) at (j-1)*4 + (i-1).
using Matrix = std::array<double, 16>;

constexpr std::size_t at(int i, int j) {
    return static_cast<std::size_t>(j - 1) * 4 + static_cast<std::size_t>(i - 1);
}

} // namespace pelvor::solver
