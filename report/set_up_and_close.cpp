/*
 * Ties the closing of both output units to the end-of-run list.
 */
#include "report/set_up_and_close.hpp"

#include "report/report_file.hpp"
#include "report/screen.hpp"
#include "runtime/current_statement.hpp"
#include "runtime/end_program.hpp"

namespace pelvor::report {

void setUpOutput() {
    runtime::registerEndRoutine(closeAllUnits);
}

void closeAllUnits() {
    // Set first, so a failed final write to the screen is reported as CLOSE(CON).
    runtime::currentStatement = runtime::Statement::close;
    closeReportFile();
    finishScreenLine();
}

} // namespace pelvor::report
