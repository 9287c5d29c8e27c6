#pragma once
// Every output request of the driver as its output statement on one device.

#include "solver/output_requests.hpp"

namespace pelvor::program {

// Renders the line kind's statement into its records and writes each to the device.
void writeLine(solver::Device device, solver::LineKind kind, const solver::LineValues& values);

} // namespace pelvor::program
