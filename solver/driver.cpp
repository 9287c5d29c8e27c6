/*
 * Solves four nonlinear equations by a Newton iteration whose Jacobian is evaluated and factored
 * once, at the start vector, and reused for every step. Each pass solves for a correction,
 * subtracts it from x, evaluates the residual anew, writes a row and tests for convergence. The
 * file-wide state carries the values between steps, so one run must finish before another begins.
 */
#include "solver/driver.hpp"

#include "solver/crout_lu.hpp"
#include "solver/equations.hpp"

namespace pelvor::solver {

namespace {

const System theFixedSystem{evalResidual, evalJacobian, {1.5, 1.25, 1.0, 0.75}};

// All program state lives in static storage for the whole run.
struct State {
    Vector x{};
    Vector fx{};
    Matrix jac{};
    Vector dx{};
    std::int32_t k = 0;
    float stepMax = 0.0F;
    double xMax = 0.0;
    double errX = 0.0;
    double errF = 0.0;
};
State state;

void writeSolutionReport(OutputRequests& out) {
    LineValues values;
    values.x = state.x;
    values.errX = state.errX;
    values.errF = state.errF;
    out.writeLine(Device::screen, LineKind::SolutionHeading, values);
    for (std::int32_t i = 1; i <= 4; ++i) {
        values.i = i;
        out.writeLine(Device::screen, LineKind::SolutionLine, values);
    }
    out.writeLine(Device::screen, LineKind::StepErrorLine, values);
    out.writeLine(Device::screen, LineKind::ResidualErrorLine, values);
}

} // namespace

const System& fixedSystem() {
    return theFixedSystem;
}

double largestMagnitude(const Vector& v) {
    double m = 0.0;
    for (double component : v) {
        const double a = component < 0.0 ? -component : component;
        if (!(a < m)) {
            m = a;
        }
    }
    return m;
}

std::int32_t runDriver(const System& system, OutputRequests& out) {
    // Clears what an earlier call left, so each run starts from the same zeros.
    state = State{};
    const LineValues none;

    out.openReportFile();
    out.writeBoth(Device::reportFile, LineKind::TitleLine, none);
    out.writeBoth(Device::reportFile, LineKind::BlankLine, none);
    out.writeBoth(Device::screen, LineKind::HeadingLine, none);
    out.writeBoth(Device::screen, LineKind::BlankLine, none);

    for (std::size_t i = 0; i < 4; ++i) {
        state.x[i] = system.start[i];
    }
    system.residual(state.x, state.fx);
    system.jacobian(state.x, state.jac);
    factorLU(4, state.jac);
    out.checkArithmetic();

    LineValues row;
    row.k = state.k;
    row.x = state.x;
    out.writeBoth(Device::screen, LineKind::StartRow, row);

    for (state.k = 1; state.k <= maxIter; ++state.k) {
        // solveLU overwrites fx with the solution, so the residual must be evaluated again before
        // errF is taken from it or the next step uses it.
        solveLU(4, state.jac, state.fx, state.dx);
        for (std::size_t i = 0; i < 4; ++i) {
            state.x[i] = state.x[i] - state.dx[i];
        }
        system.residual(state.x, state.fx);
        // Rounding to float leaves errX with about seven significant digits of the step, though
        // the division is done in double.
        state.stepMax = static_cast<float>(largestMagnitude(state.dx));
        state.xMax = largestMagnitude(state.x);
        state.errX = static_cast<double>(state.stepMax) / state.xMax;
        state.errF = largestMagnitude(state.fx);
        out.checkArithmetic();

        row.k = state.k;
        row.x = state.x;
        row.errX = state.errX;
        row.errF = state.errF;
        out.writeBoth(Device::screen, LineKind::IterationRow, row);

        // The pause comes after row 10 is written but before the test, so a run that converges at
        // step 10 still pauses first.
        if (state.k == pauseAfter) {
            out.pauseForUser();
        }
        if (state.errF < tol && state.errX < tol) {
            writeSolutionReport(out);
            out.stopProgram();
            return 0;
        }
    }
    out.closeReportFile();
    return 0;
}

} // namespace pelvor::solver
