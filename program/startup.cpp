/*
 * Arms the process, runs the solver's driver and ends the program with the driver's result. The
 * driver sees only the abstract OutputRequests; one adapter object forwards each of its requests
 * to the function of the program, the report or the runtime that serves it.
 */
#include "program/startup.hpp"

#include "platform/console.hpp"
#include "platform/signals.hpp"
#include "program/pause_and_stop.hpp"
#include "program/write_line.hpp"
#include "report/report_file.hpp"
#include "report/set_up_and_close.hpp"
#include "runtime/end_program.hpp"
#include "runtime/math_error.hpp"
#include "runtime/termination_signals.hpp"
#include "solver/driver.hpp"

namespace pelvor::program {

namespace {

// The driver's requests served by the real devices, the pause and the stop.
class ProgramRequests final : public solver::OutputRequests {
public:
    // The report:: qualifier matters: a bare openReportFile() would find this member first and
    // call itself without end.
    void openReportFile() override { report::openReportFile(); }
    void writeLine(solver::Device device, solver::LineKind kind,
                   const solver::LineValues& values) override {
        program::writeLine(device, kind, values);
    }
    void writeBoth(solver::Device first, solver::LineKind kind,
                   const solver::LineValues& values) override {
        program::writeBoth(first, kind, values);
    }
    void closeReportFile() override { report::closeReportFile(); }
    void pauseForUser() override { program::pauseForUser(); }
    void stopProgram() override { program::stopProgram(); }
    void checkArithmetic() override { runtime::checkMathFlags(); }
};

// Holds no state of its own, so one object serves the whole run.
ProgramRequests requests;

} // namespace

void prepareRun() {
    platform::guardStandardHandles();
    runtime::armFloatingPoint();
    platform::ignoreWriteSignals();
    runtime::armTerminationSignals();
    report::setUpOutput();
}

void startUp(const solver::System& system) {
    prepareRun();
    // endProgram must not come back, since startUp is declared [[noreturn]].
    runtime::endProgram(solver::runDriver(system, requests));
}

} // namespace pelvor::program
