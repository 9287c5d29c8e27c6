#include "program/startup.hpp"

#include "platform/console.hpp"
#include "platform/signals.hpp"
#include "report/report_file.hpp"
#include "report/units.hpp"
#include "program/write_line.hpp"
#include "runtime/end_program.hpp"
#include "runtime/math_error.hpp"
#include "program/pause_and_stop.hpp"
#include "runtime/termination_signals.hpp"
#include "solver/driver.hpp"

namespace pelvor::runtime {

namespace {

// The driver's requests served by the real devices, the pause and the stop.
class ProgramRequests final : public solver::OutputRequests {
public:
    void openReportFile() override { report::openReportFile(); }
    void writeLine(solver::Device device, solver::LineKind kind,
                   const solver::LineValues& values) override {
        report::writeLine(device, kind, values);
    }
    void closeReportFile() override { report::closeReportFile(); }
    void pauseForUser() override { runtime::pauseForUser(); }
    void stopProgram() override { runtime::stopProgram(); }
    void checkArithmetic() override { checkMathFlags(); }
};

ProgramRequests requests;

} // namespace

void startUp() {
    platform::guardStandardHandles();
    armFloatingPoint();
    platform::ignoreWriteSignals();
    armTerminationSignals();
    report::setUpOutput();
    endProgram(solver::runDriver(solver::fixedSystem(), requests));
}

} // namespace pelvor::runtime
