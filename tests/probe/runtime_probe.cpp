// A small program linked with the real run-time and started as the program starts
// (program/startup.hpp), for tests that must watch a process end: the floating-point traps, the
// error reports, the end-of-run sequence and the termination signals.
//
//   runtime_probe SCENARIO [ARGUMENTS...]
//
// Every operand that is meant to fault comes from the command line, so the compiler cannot fold
// the operation away or compute it before the traps are armed.

#include <array>
#include <cfenv>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/console.hpp"
#include "program/startup.hpp"
#include "program/write_line.hpp"
#include "report/report_file.hpp"
#include "report/screen.hpp"
#include "runtime/current_statement.hpp"
#include "runtime/end_program.hpp"
#include "runtime/io_error.hpp"
#include "runtime/math_error.hpp"
#include "runtime/termination_signals.hpp"
#include "solver/crout_lu.hpp"
#include "solver/driver.hpp"

namespace {

using namespace pelvor;
using solver::Device;
using solver::LineKind;
using solver::LineValues;

void say(std::string_view text) {
    (void)platform::writeStandardOutput(text);
}

void sayNumber(double value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    say(std::string_view(text.data(), static_cast<std::size_t>(result.ptr - text.data())));
}

// Reads standard input to its end: the test keeps it open, so only a signal ends the wait.
void readToTheEnd() {
    std::array<char, 16> input{};
    while (platform::readStandardInput(input) > 0) {
    }
}

double number(const char* text) {
    return std::strtod(text, nullptr);
}

void writeBoth(LineKind kind, const LineValues& values) {
    program::writeBoth(Device::reportFile, kind, values);
}

// The table's head, the start row and rows 1 to rows, in the report file and on the screen.
void writeTable(int rows) {
    report::openReportFile();
    LineValues values;
    values.x = {1.5, 1.25, 1.0, 0.75};
    writeBoth(LineKind::TitleLine, values);
    writeBoth(LineKind::BlankLine, values);
    writeBoth(LineKind::HeadingLine, values);
    writeBoth(LineKind::BlankLine, values);
    writeBoth(LineKind::StartRow, values);
    for (int k = 1; k <= rows; ++k) {
        values.k = k;
        values.x[0] = values.x[0] / 2;
        values.errX = 1.0 / k;
        values.errF = 0.25 / k;
        writeBoth(LineKind::IterationRow, values);
    }
}

// Contrived systems for the driver. The Jacobian is the identity, so each step is dx = fx.
double halvingLimit = 0.0;
double zeroPivot = 1.0;

void identity(const solver::Vector&, solver::Matrix& jac) {
    jac = {};
    for (int i = 1; i <= 4; ++i) {
        jac[solver::at(i, i)] = 1.0;
    }
}

// Each step halves x until x(1) is at most halvingLimit; the next step then subtracts x itself,
// and the iterate becomes exactly the zero vector.
void halvingResidual(const solver::Vector& x, solver::Vector& fx) {
    for (std::size_t i = 0; i < 4; ++i) {
        fx[i] = x[0] <= halvingLimit ? x[i] : x[i] * 0.5;
    }
}

// F(x) = x - c: the first step lands on c exactly, the second finds a zero step.
void shiftedResidual(const solver::Vector& x, solver::Vector& fx) {
    constexpr solver::Vector c{0.5, 0.25, 0.125, 0.0625};
    for (std::size_t i = 0; i < 4; ++i) {
        fx[i] = x[i] - c[i];
    }
}

// All ones, but element (1, 1) is zeroPivot: the first division of the factorization is
// 1 / zeroPivot.
void onesJacobian(const solver::Vector&, solver::Matrix& jac) {
    jac.fill(1.0);
    jac[solver::at(1, 1)] = zeroPivot;
    for (int i = 2; i <= 4; ++i) {
        jac[solver::at(i, i)] = 2.0;
    }
}

runtime::Statement statementNamed(std::string_view name) {
    if (name == "OPEN") {
        return runtime::Statement::open;
    }
    if (name == "WRITE") {
        return runtime::Statement::write;
    }
    if (name == "CLOSE") {
        return runtime::Statement::close;
    }
    return runtime::Statement::none;
}

// End routines that leave a trace on standard output.
int failuresLeft = 0;
int signalInEnd = 0;

void olderRoutine() {
    say("[older]");
}
void newerRoutine() {
    say("[newer]");
}
void failingRoutine() {
    say("[failing]");
    if (failuresLeft > 0) {
        --failuresLeft;
        runtime::currentStatement = runtime::Statement::close;
        runtime::reportIoError(runtime::IoError::diskFull, "pelvor.doc");
    }
}
void signallingRoutine() {
    say("[signalling]");
    std::raise(signalInEnd);
    say("[after the signal]");
}
// An end that waits on a device: a read of standard input, which the test keeps open.
void waitingRoutine() {
    say("[waiting]");
    readToTheEnd();
    say("[done]");
}

double compute(std::string_view op, double a, double b) {
    volatile double x = a;
    volatile double y = b;
    if (op == "div") {
        return x / y;
    }
    if (op == "mul") {
        return x * y;
    }
    volatile float narrowed = static_cast<float>(x);
    return narrowed;
}

// The machine's own division, even where the sanitizer would stop at a zero divisor first.
__attribute__((no_sanitize("integer-divide-by-zero"))) int integerQuotient(int a, int b) {
    volatile int x = a;
    volatile int y = b;
    return x / y;
}

int usage() {
    platform::writeStandardError("runtime_probe: unknown scenario\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string_view scenario = argv[1];
    const auto arg = [&](int i) { return i + 1 < argc ? argv[i + 1] : "0"; };

    // div A B | mul A B | narrow A: one operation under the program's traps, then its result. As
    // the driver does after each step, the flags are tested before the result is shown, where the
    // machine cannot trap.
    if (scenario == "div" || scenario == "mul" || scenario == "narrow") {
        program::prepareRun();
        const double result = compute(scenario, number(arg(1)), number(arg(2)));
        runtime::checkMathFlags();
        sayNumber(result);
        runtime::endProgram(0);
    }
    // intdiv A B: an integer division, which the program itself never does.
    if (scenario == "intdiv") {
        program::prepareRun();
        sayNumber(integerQuotient(std::atoi(arg(1)), std::atoi(arg(2))));
        runtime::endProgram(0);
    }
    // flags OP A B [OP A B]...: the operations with the traps never armed (as where the machine
    // cannot trap), then the flag test the driver makes after each step.
    if (scenario == "flags") {
        for (int i = 2; i + 2 < argc; i += 3) {
            (void)compute(argv[i], number(argv[i + 1]), number(argv[i + 2]));
        }
        runtime::checkMathFlags();
        say("no fault");
        runtime::endProgram(0);
    }
    // stale A B C D: A/B with the traps masked leaves its flag; then the traps are armed and C/D
    // is computed.
    if (scenario == "stale") {
        (void)compute("div", number(arg(1)), number(arg(2)));
        program::prepareRun();
        const double result = compute("div", number(arg(3)), number(arg(4)));
        runtime::checkMathFlags();
        sayNumber(result);
        runtime::endProgram(0);
    }
    // rounding A B: A/B after start-up, begun with the rounding set upwards.
    if (scenario == "rounding") {
        std::fesetround(FE_UPWARD);
        program::prepareRun();
        sayNumber(compute("div", number(arg(1)), number(arg(2))));
        runtime::endProgram(0);
    }
    // report CODE: the floating-point report for CODE, as the trap handler makes it.
    if (scenario == "report") {
        program::prepareRun();
        runtime::reportMathError(static_cast<int>(std::strtol(arg(1), nullptr, 0)));
    }
    // fpe-signal: a SIGFPE sent to the process rather than raised by an operation.
    if (scenario == "fpe-signal") {
        program::prepareRun();
        std::raise(SIGFPE);
        say("survived");
        runtime::endProgram(0);
    }
    // pivot ROWS P: the table with ROWS rows, then the factorization of a matrix whose first
    // pivot is P; with a nonzero P the run ends normally.
    if (scenario == "pivot") {
        program::prepareRun();
        writeTable(std::atoi(arg(1)));
        zeroPivot = number(arg(2));
        solver::Matrix a{};
        onesJacobian({}, a);
        solver::factorLU(4, a);
        runtime::checkMathFlags(); // as the driver does after the factorization
        runtime::endProgram(0);
    }
    // table ROWS: the table with ROWS rows, then a stop-like end with status 0.
    if (scenario == "table") {
        program::prepareRun();
        writeTable(std::atoi(arg(1)));
        runtime::endProgram(0);
    }
    // driver-pivot P: the driver on a system whose Jacobian has the first pivot P.
    if (scenario == "driver-pivot") {
        zeroPivot = number(arg(1));
        static const solver::System system{halvingResidual, onesJacobian, {1.0, 1.0, 1.0, 1.0}};
        program::startUp(system);
    }
    // driver-zero LIMIT: the driver on the halving system; LIMIT 0 never reaches zero.
    if (scenario == "driver-zero") {
        halvingLimit = number(arg(1));
        static const solver::System system{halvingResidual, identity, {1.0, 1.0, 1.0, 1.0}};
        program::startUp(system);
    }
    // driver-converge: the driver on a system that converges in its second step.
    if (scenario == "driver-converge") {
        static const solver::System system{shiftedResidual, identity, {1.5, 1.25, 1.0, 0.75}};
        program::startUp(system);
    }
    // io STATEMENT CODE UNIT: an open screen line, then the I/O error report.
    if (scenario == "io") {
        program::prepareRun();
        report::writeScreenRecord(" partial");
        runtime::currentStatement = statementNamed(arg(1));
        runtime::reportIoError(static_cast<runtime::IoError>(std::atoi(arg(2))), arg(3));
    }
    // end STATUS: two routines, then endProgram(STATUS).
    if (scenario == "end") {
        runtime::registerEndRoutine(olderRoutine);
        runtime::registerEndRoutine(newerRoutine);
        runtime::endProgram(std::atoi(arg(1)));
    }
    // end-fails COUNT: the newest routine fails its first COUNT runs.
    if (scenario == "end-fails") {
        runtime::registerEndRoutine(olderRoutine);
        runtime::registerEndRoutine(failingRoutine);
        failuresLeft = std::atoi(arg(1));
        runtime::endProgram(0);
    }
    // wait ROWS: the table, "ready", then a read of standard input that only a signal ends.
    if (scenario == "wait") {
        program::prepareRun();
        writeTable(std::atoi(arg(1)));
        say("ready");
        readToTheEnd();
        runtime::endProgram(0);
    }
    // held DEPTH SIGNAL: the signal raised inside DEPTH nested holds.
    if (scenario == "held") {
        program::prepareRun();
        runtime::registerEndRoutine(newerRoutine);
        const int depth = std::atoi(arg(1));
        const int signal = std::atoi(arg(2));
        if (depth == 0) {
            std::raise(signal);
        } else {
            runtime::SignalHold outer;
            if (depth == 1) {
                std::raise(signal);
            } else {
                runtime::SignalHold inner;
                std::raise(signal);
                say("[inner]");
            }
            say("[outer]");
        }
        say("[after the holds]");
        runtime::endProgram(0);
    }
    // signal-in-end SIGNAL: an end routine raises SIGNAL while the end runs.
    if (scenario == "signal-in-end") {
        program::prepareRun();
        runtime::registerEndRoutine(olderRoutine);
        runtime::registerEndRoutine(signallingRoutine);
        signalInEnd = std::atoi(arg(1));
        runtime::endProgram(0);
    }
    // end-waits normal|signal: an end routine that waits on standard input, in the probe's own
    // end (normal), or in the end that a signal starts while the probe reads (signal, after
    // "ready").
    if (scenario == "end-waits") {
        program::prepareRun();
        runtime::registerEndRoutine(waitingRoutine);
        if (std::string_view(arg(1)) == "signal") {
            say("ready");
            readToTheEnd();
        }
        runtime::endProgram(0);
    }
    // raise SIGNAL: a termination signal outside any hold and any end.
    if (scenario == "raise") {
        program::prepareRun();
        std::raise(std::atoi(arg(1)));
        say("survived");
        runtime::endProgram(0);
    }
    // screen: the title on the screen, for a standard output that cannot take it.
    if (scenario == "screen") {
        program::prepareRun();
        program::writeLine(Device::screen, LineKind::TitleLine, LineValues{});
        say("survived");
        runtime::endProgram(0);
    }
    return usage();
}
