#include "solver/driver.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pelvor::solver {
namespace {

// Records every request of the driver, in order.
class Recorder final : public OutputRequests {
public:
    struct Line {
        Device device;
        LineKind kind;
        LineValues values;
    };

    std::vector<std::string> requests;
    std::vector<Line> lines;

    void openReportFile() override { requests.emplace_back("open"); }
    void writeLine(Device device, LineKind kind, const LineValues& values) override {
        requests.push_back(name(device, kind));
        lines.push_back({device, kind, values});
    }
    void closeReportFile() override { requests.emplace_back("close"); }
    void pauseForUser() override { requests.emplace_back("pause"); }
    void stopProgram() override { requests.emplace_back("stop"); }

    std::vector<Line> rows(Device device) const {
        std::vector<Line> out;
        for (const Line& line : lines) {
            if (line.device == device && line.kind == LineKind::IterationRow) {
                out.push_back(line);
            }
        }
        return out;
    }
    long count(const std::string& request) const {
        return std::count(requests.begin(), requests.end(), request);
    }

private:
    static std::string name(Device device, LineKind kind) {
        static const char* const kinds[] = {"Title",    "Blank",   "Heading",
                                            "Start",    "Row",     "SolutionHeading",
                                            "Solution", "StepErr", "ResidualErr"};
        return std::string(device == Device::screen ? "screen:" : "file:") +
               kinds[static_cast<int>(kind)];
    }
};

std::vector<std::string> expectedSequence(int rows, bool pause, bool converged) {
    std::vector<std::string> s{"open",         "file:Title",     "screen:Title", "file:Blank",
                               "screen:Blank", "screen:Heading", "file:Heading", "screen:Blank",
                               "file:Blank",   "screen:Start",   "file:Start"};
    for (int k = 1; k <= rows; ++k) {
        s.emplace_back("screen:Row");
        s.emplace_back("file:Row");
        if (pause && k == 10) {
            s.emplace_back("pause");
        }
    }
    if (converged) {
        s.emplace_back("screen:SolutionHeading");
        for (int i = 0; i < 4; ++i) {
            s.emplace_back("screen:Solution");
        }
        s.emplace_back("screen:StepErr");
        s.emplace_back("screen:ResidualErr");
        s.emplace_back("stop");
    } else {
        s.emplace_back("close");
    }
    return s;
}

TEST(Driver, FixedRunConvergesInIteration18) {
    Recorder out;
    EXPECT_EQ(runDriver(fixedSystem(), out), 0);
    EXPECT_EQ(out.requests, expectedSequence(18, true, true));

    const auto rows = out.rows(Device::reportFile);
    ASSERT_EQ(rows.size(), 18U);
    // Iteration 17: the residual already passes, the step does not.
    EXPECT_LT(rows[16].values.errF, tol);
    EXPECT_GE(rows[16].values.errX, tol);
    EXPECT_NEAR(rows[16].values.errF, 4.5e-9, 0.1e-9);
    EXPECT_NEAR(rows[16].values.errX, 1.9e-8, 0.1e-8);
    // Iteration 18: both pass.
    EXPECT_NEAR(rows[17].values.errX, 7.0540509e-9, 1e-15);
    EXPECT_NEAR(rows[17].values.errF, 1.67246e-9, 1e-14);
    const Vector solution{0.97891067, 0.78881590, 0.66076729, 0.56891300};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(rows[17].values.x[i], solution[i], 5e-9);
    }
    // The solution lines carry their component numbers and the final iterate.
    std::vector<int> numbers;
    for (const auto& line : out.lines) {
        if (line.kind == LineKind::SolutionLine) {
            numbers.push_back(line.values.i);
            EXPECT_EQ(line.values.x, rows[17].values.x);
        }
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Driver, BothDevicesGetTheSameRowsAndTheStartRowShowsTheStartVector) {
    Recorder out;
    runDriver(fixedSystem(), out);
    for (const auto& line : out.lines) {
        if (line.kind == LineKind::StartRow) {
            EXPECT_EQ(line.values.k, 0);
            EXPECT_EQ(line.values.x, (Vector{1.5, 1.25, 1.0, 0.75}));
        }
    }
    const auto screen = out.rows(Device::screen);
    const auto file = out.rows(Device::reportFile);
    ASSERT_EQ(screen.size(), file.size());
    for (std::size_t r = 0; r < screen.size(); ++r) {
        EXPECT_EQ(screen[r].values.k, static_cast<int>(r) + 1);
        EXPECT_EQ(screen[r].values.x, file[r].values.x);
        EXPECT_EQ(screen[r].values.errX, file[r].values.errX);
        EXPECT_EQ(screen[r].values.errF, file[r].values.errF);
    }
}

TEST(Driver, StepErrorCarriesTheStepInSinglePrecision) {
    Recorder out;
    runDriver(fixedSystem(), out);
    const auto rows = out.rows(Device::screen);
    // Row 1: errX is the single-precision largest step over the largest component.
    const double step = 1.5 - rows[0].values.x[0];
    EXPECT_EQ(rows[0].values.errX,
              static_cast<double>(static_cast<float>(step)) / rows[0].values.x[0]);
}

// Contrived systems: F(x) = c (a constant), J = j times the identity, so every step is c / j.
struct Constant {
    static inline Vector value{};
    static inline double diagonal = 1.0;
    static void residual(const Vector&, Vector& fx) { fx = value; }
    static void jacobian(const Vector&, Matrix& jac) {
        jac.fill(0.0);
        for (int i = 1; i <= 4; ++i) {
            jac[at(i, i)] = diagonal;
        }
    }
};

// F(x) = x - 1 with J = 2 I: the error halves every step, so both measures fall below the
// tolerance in exactly iteration k when the start error is 0.75 tol 2^k.
struct Halving {
    static void residual(const Vector& x, Vector& fx) {
        for (std::size_t i = 0; i < 4; ++i) {
            fx[i] = x[i] - 1.0;
        }
    }
    static void jacobian(const Vector&, Matrix& jac) {
        jac.fill(0.0);
        for (int i = 1; i <= 4; ++i) {
            jac[at(i, i)] = 2.0;
        }
    }
    static System convergingIn(int k) {
        const double e = 0.75 * tol * std::ldexp(1.0, k);
        return {residual, jacobian, {1.0 + e, 1.0 + e, 1.0 + e, 1.0 + e}};
    }
};

TEST(Driver, ThePauseComesAfterIterationTenOnlyAndNoConvergenceEndsAfterFiftyRows) {
    struct Case {
        const char* what;
        int convergesIn;
        int rows;
        bool pause;
        bool converged;
    };
    const Case cases[] = {
        {"convergence before iteration 10: no pause", 4, 4, false, true},
        {"convergence in iteration 10: the pause first", 10, 10, true, true},
        {"no convergence: 50 rows, one pause, the file closed", 60, 50, true, false},
    };
    for (const Case& c : cases) {
        Recorder out;
        runDriver(Halving::convergingIn(c.convergesIn), out);
        EXPECT_EQ(out.requests, expectedSequence(c.rows, c.pause, c.converged)) << c.what;
        EXPECT_EQ(out.count("pause"), c.pause ? 1 : 0) << c.what;
    }
}

TEST(Driver, AMeasureEqualToTheToleranceDoesNotPass) {
    struct Case {
        const char* what;
        Vector residual;
        double diagonal;
        bool converges;
    };
    // Component 1 of the start vector is 1 and stays the largest, so errX = float(step) / 1.
    const double half = tol / 2;
    const Case cases[] = {
        {"errF equal to tol", {0, tol, 0, 0}, 1e10, false},
        {"errF just below tol", {0, std::nextafter(tol, 0.0), 0, 0}, 1e10, true},
        {"errX equal to tol", {0, half, 0, 0}, 0.5, false},
        {"errX just below tol", {0, half, 0, 0}, 0.5 * (1 + 0x1p-20), true},
    };
    for (const Case& c : cases) {
        Constant::value = c.residual;
        Constant::diagonal = c.diagonal;
        Recorder out;
        runDriver({Constant::residual, Constant::jacobian, {1.0, 0.5, 0.5, 0.5}}, out);
        EXPECT_EQ(out.requests, c.converges ? expectedSequence(1, false, true)
                                            : expectedSequence(50, true, false))
            << c.what;
    }
}

TEST(Driver, LargestMagnitudeIsExact) {
    EXPECT_EQ(largestMagnitude({-3.0, 2.0, 3.0, -1.0}), 3.0);
    EXPECT_EQ(largestMagnitude({0.0, -0.0, 0.0, 0.0}), 0.0);
    EXPECT_EQ(largestMagnitude({1e-300, -2e-300, 0, 0}), 2e-300);
}

TEST(Driver, ToleranceIsTheSinglePrecisionValueOfOneEMinusEight) {
    EXPECT_EQ(tol, static_cast<double>(1.0e-8F));
    EXPECT_LT(tol, 1.0e-8);
}

} // namespace
} // namespace pelvor::solver
