/*
 * Runs the solver's driver with a recorder in place of the screen and the report file, then
 * compares what the driver asked for with what it should ask. The order of requests is checked as
 * a list of names against expectedSequence, and the numbers through the values kept with each
 * line. The fixed system gives the known 18-iteration run, down to the bits of its doubles. Two
 * contrived systems with steps that can be worked out by hand fix the iteration in which a run
 * ends and the strictness of the tolerance. The last tests call largestMagnitude directly and pin
 * the value of tol.
 */
#include "solver/driver.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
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
        // Held by value, so a row stays as it was when requested, whatever the driver passes for
        // later lines.
        LineValues values;
    };

    // Requests holds the written lines and also open, close, pause and stop, while lines holds
    // only what was written, so the same index in the two lists does not mean the same event.
    std::vector<std::string> requests;
    std::vector<Line> lines;

    void openReportFile() override { requests.emplace_back("open"); }
    void writeLine(Device device, LineKind kind, const LineValues& values) override {
        requests.push_back(name(device, kind));
        lines.push_back({device, kind, values});
    }
    // Split into two single-device requests with the named device first, so the recorded names
    // show which device came first. A blank line for both with the file first becomes file:Blank,
    // then screen:Blank.
    void writeBoth(Device first, LineKind kind, const LineValues& values) override {
        writeLine(first, kind, values);
        writeLine(first == Device::screen ? Device::reportFile : Device::screen, kind, values);
    }
    void closeReportFile() override { requests.emplace_back("close"); }
    void pauseForUser() override { requests.emplace_back("pause"); }
    // Only notes the request and returns, so control goes back to the driver. Anything it asked
    // for after the stop would be recorded too and would break the comparison, as the expected
    // list ends with the stop.
    void stopProgram() override { requests.emplace_back("stop"); }

    // Lines for both devices are interleaved in the record; this picks one device's iteration rows
    // in their order, so index 0 is iteration 1 and index 17 is iteration 18.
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
        // Indexed by the numeric value of the kind, so the entries must stay in the order of the
        // LineKind enumerators, and a new kind needs its entry here, or the lookup gives a wrong
        // name or reads past the table.
        static const char* const kinds[] = {"Title",    "Blank",   "Heading",
                                            "Start",    "Row",     "SolutionHeading",
                                            "Solution", "StepErr", "ResidualErr"};
        return std::string(device == Device::screen ? "screen:" : "file:") +
               kinds[static_cast<int>(kind)];
    }
};

// Builds the full list for a run: 11 requests up to the start row, two for each iteration, then
// the ending. The converged run of 18 rows with its pause has 11 + 36 + 1 + 8 = 56 requests. A
// converged run writes its solution and errors to the screen only and ends with the stop, with no
// close request; one that does not converge ends with the close.
std::vector<std::string> expectedSequence(int rows, bool pause, bool converged) {
    std::vector<std::string> s{"open",         "file:Title",     "screen:Title", "file:Blank",
                               "screen:Blank", "screen:Heading", "file:Heading", "screen:Blank",
                               "file:Blank",   "screen:Start",   "file:Start"};
    for (int k = 1; k <= rows; ++k) {
        s.emplace_back("screen:Row");
        s.emplace_back("file:Row");
        // The pause follows both rows of iteration 10, so the user has the tenth row before being
        // asked. With fewer than 10 rows the pause argument has no effect.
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
    // Convergence needs both measures below tol: here errF is about 4.5e-9 but errX is about
    // 1.9e-8, so the run must go on for one more iteration.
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
    // Searches the lines of both devices, so the four numbers expected below also show that no
    // solution line went to the file.
    for (const auto& line : out.lines) {
        if (line.kind == LineKind::SolutionLine) {
            numbers.push_back(line.values.i);
            EXPECT_EQ(line.values.x, rows[17].values.x);
        }
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Driver, FixedRunIteratesAreTheSameDoublesOnEveryMachine) {
    // x(1) to x(4), errX and errF of iterations 1 to 18, as the bits of the doubles that plain
    // double arithmetic gives, each operation rounded on its own. A build that kept values in
    // wider registers (the x87) or fused a multiply and an add gives others, mostly in the last
    // bits, though the table shows the same digits.
    constexpr std::uint64_t expected[18][6] = {
        {0x3ff1467e5d367e7bU, 0x3fec2b21ef93623aU, 0x3fe7408d930a8ceaU, 0x3fe3431d32db5ba8U,
         0x3fd8e9a8ecef2d7bU, 0x3fa70f98ab5fe180U},
        {0x3ff03546a20ed220U, 0x3fea3cd83ff7d115U, 0x3fe5dd166a7d8af8U, 0x3fe2908625544f54U,
         0x3fb0db5ab9117892U, 0x3f8d940a46185d80U},
        {0x3fefb7a7d72c92edU, 0x3fe999c757308e4bU, 0x3fe56776c38dccf8U, 0x3fe255c45fc75d84U,
         0x3f968faf11d23521U, 0x3f74e4c49b8a9300U},
        {0x3fef780775553d54U, 0x3fe95fa2e2429c8aU, 0x3fe53d6602e7ca4eU, 0x3fe240bd74bbec06U,
         0x3f802cd32c5f69a1U, 0x3f5e6d7c524af800U},
        {0x3fef60ce75326f25U, 0x3fe94a65732bf32aU, 0x3fe52e023d6a1531U, 0x3fe2390a8fd1fbf6U,
         0x3f67aed16af62d39U, 0x3f4664a3e9f47000U},
        {0x3fef5840db1eb9deU, 0x3fe942922244b689U, 0x3fe52855cbd6ad87U, 0x3fe23633aded9ac0U,
         0x3f5176c02bd03589U, 0x3f308b465d093000U},
        {0x3fef5517bdb84132U, 0x3fe93fadc4253d36U, 0x3fe5263ce18e0012U, 0x3fe23526eea331e3U,
         0x3f39d2d6c2fda9ffU, 0x3f187afa5ee38000U},
        {0x3fef53ec639f2242U, 0x3fe93e9bd6238456U, 0x3fe52576353ae1a6U, 0x3fe234c37b53773dU,
         0x3f231c65fa62a9bfU, 0x3f021f1acc440000U},
        {0x3fef537d963c1cc0U, 0x3fe93e3671381c07U, 0x3fe5252caac131ddU, 0x3fe2349eab0df46dU,
         0x3f0c4be3fb3ac3f5U, 0x3eead58054420000U},
        {0x3fef5354914ff96bU, 0x3fe93e10e7daf245U, 0x3fe5251171043728U, 0x3fe234910a10fcdeU,
         0x3ef4f3833f3155a6U, 0x3ed3de7c2cd40000U},
        {0x3fef5345619c773aU, 0x3fe93e03023901c1U, 0x3fe525075ca0b0acU, 0x3fe2348bfe579c8bU,
         0x3edf06e0ea7a1ba5U, 0x3ebd6cb92a900000U},
        {0x3fef533fc2415af6U, 0x3fe93dfddd11674dU, 0x3fe52503a147908fU, 0x3fe2348a2019e44bU,
         0x3ec6f97350dae107U, 0x3ea5c9c514200000U},
        {0x3fef533dad5a805aU, 0x3fe93dfbf568cc60U, 0x3fe525023f931ba6U, 0x3fe234896f09e5d7U,
         0x3eb1030e9d046083U, 0x3e9022326e800000U},
        {0x3fef533ce80da767U, 0x3fe93dfb40dc209cU, 0x3fe52501bc9eaab5U, 0x3fe234892d7bc49aU,
         0x3e99319f724446eeU, 0x3e77e49eda000000U},
        {0x3fef533c9f015dbcU, 0x3fe93dfafe037bf3U, 0x3fe525018c22a5caU, 0x3fe2348915366303U,
         0x3e82a7ca258d7e3bU, 0x3e61b135f2000000U},
        {0x3fef533c83f5cf02U, 0x3fe93dfae543bba1U, 0x3fe525017a2f3ef5U, 0x3fe234890c39f4e6U,
         0x3e6ba0b760198e11U, 0x3e4a338b88000000U},
        {0x3fef533c79f271a8U, 0x3fe93dfadc19ff1cU, 0x3fe525017389da6cU, 0x3fe2348908e63ff1U,
         0x3e54752d94c0a774U, 0x3e3366c700000000U},
        {0x3fef533c763d6384U, 0x3fe93dfad8b583fbU, 0x3fe525017113eeccU, 0x3fe2348907aaea5bU,
         0x3e3e4c02d0c0e1dcU, 0x3e1cbb8fc0000000U},
    };
    Recorder out;
    runDriver(fixedSystem(), out);
    const auto rows = out.rows(Device::reportFile);
    // Stops the test on a wrong row count, since the loop below uses the row index in the table of
    // 18 rows.
    ASSERT_EQ(rows.size(), 18U);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const LineValues& v = rows[k].values;
        const std::array<double, 6> got{v.x[0], v.x[1], v.x[2], v.x[3], v.errX, v.errF};
        for (std::size_t j = 0; j < got.size(); ++j) {
            // Compared as bits, because comparing doubles would take 0.0 and -0.0 as equal; the
            // failure message adds the readable value.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[j]), expected[k][j])
                << "iteration " << k + 1 << ", value " << j + 1 << ": " << got[j];
        }
    }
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
    // Static because the system is given as plain functions with no object to carry the values.
    // They outlive a run, so each case must set both before it calls the driver.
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
    // For k = 4 the start error is 12 tol, and iterations 1 to 4 leave 6, 3, 1.5 and 0.75 tol.
    // Each step is as large as the error it leaves, so both measures are still above tol in
    // iteration 3 and below it in iteration 4. The factor 0.75 keeps them well away from tol
    // itself, where rounding could decide.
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
    // The value 60 is beyond the limit of 50 iterations: the error left after row 50 is 0.75 tol
    // times 2^10, or 768 tol, so the run ends without converging.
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
    // Each pair lets one measure decide. Dividing by 1e10 makes the step about 1e-18, so only errF
    // matters; a residual of tol / 2 always passes, so only errX matters. There tol / 2 over 0.5
    // is exactly tol, and the slightly larger diagonal lowers the step by about one part in a
    // million, enough to remain below tol after rounding to float.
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
        // The residual is constant, so a measure that fails in iteration 1 fails in all 50, and
        // one that passes ends the run after a single row.
        EXPECT_EQ(out.requests, c.converges ? expectedSequence(1, false, true)
                                            : expectedSequence(50, true, false))
            << c.what;
    }
}

TEST(Driver, LargestMagnitudeIsExact) {
    EXPECT_EQ(largestMagnitude({-3.0, 2.0, 3.0, -1.0}), 3.0);
    EXPECT_EQ(largestMagnitude({0.0, -0.0, 0.0, 0.0}), 0.0);
    // A value this small would become 0 in single precision, so this also shows that the magnitude
    // is kept in double.
    EXPECT_EQ(largestMagnitude({1e-300, -2e-300, 0, 0}), 2e-300);
}

TEST(Driver, LargestMagnitudeTakesEachComponentNotLessThanTheLargestSoFar) {
    // Nothing is less than a NaN, and a NaN is less than nothing: a NaN takes the place of the
    // largest so far, and the next component takes the NaN's. Never met in a run, where the
    // invalid operation that would make the NaN traps first.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(largestMagnitude({1.0, -2.0, 3.0, nan})));
    EXPECT_TRUE(std::isnan(largestMagnitude({1.0, -2.0, 3.0, -nan})));
    // The 4.0 is taken first, then the NaN, then 0.25, as it is not less than the NaN; 0.125 is
    // less than 0.25 and is passed over. The 4.0 is lost on the way.
    EXPECT_EQ(largestMagnitude({4.0, nan, -0.25, 0.125}), 0.25);
}

TEST(Driver, ToleranceIsTheSinglePrecisionValueOfOneEMinusEight) {
    EXPECT_EQ(tol, static_cast<double>(1.0e-8F));
    // The nearest float lies slightly below 1e-8, at about 9.9999999392e-9, so a measure of
    // exactly 1e-8 does not pass. Writing the tolerance as a double constant would move that
    // limit.
    EXPECT_LT(tol, 1.0e-8);
}

} // namespace
} // namespace pelvor::solver
