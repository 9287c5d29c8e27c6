#pragma once
// The narrow interface through which the iteration driver reaches the devices, the pause and
// the stop. The program wires it to the real report output and run-time; tests record it.

#include <cstdint>

#include "solver/vectors.hpp"

namespace pelvor::solver {

enum class Device { screen, reportFile };

enum class LineKind {
    TitleLine,
    BlankLine,
    HeadingLine,
    StartRow,
    IterationRow,
    SolutionHeading,
    SolutionLine,
    StepErrorLine,
    ResidualErrorLine,
};

// The values a line shows. Each line kind reads only its own: StartRow k and x; IterationRow
// k, x, errX and errF; SolutionLine i and x(i); StepErrorLine errX; ResidualErrorLine errF.
struct LineValues {
    std::int32_t k = 0;
    std::int32_t i = 0;
    Vector x{};
    double errX = 0.0;
    double errF = 0.0;
};

class OutputRequests {
public:
    virtual void openReportFile() = 0;
    virtual void writeLine(Device device, LineKind kind, const LineValues& values) = 0;
    // The same line on both devices, first on `first`: the program renders it once where the two
    // take the same statement. A recorder may take it as the two lines it stands for.
    virtual void writeBoth(Device first, LineKind kind, const LineValues& values) = 0;
    virtual void closeReportFile() = 0;
    virtual void pauseForUser() = 0;
    // Ends the program in the real wiring; a recorder returns, and the driver returns after it.
    virtual void stopProgram() = 0;
    // Called after the results of a step are stored and before any of them is shown, so that a
    // platform that cannot trap floating-point faults can still report them in the same place.
    virtual void checkArithmetic() {}

protected:
    ~OutputRequests() = default;
};

} // namespace pelvor::solver
