#pragma once
// Every output request of the driver as its output statement on one device or on both.

#include "solver/output_requests.hpp"

namespace pelvor::program {

// Renders the line kind's statement into its records and writes each to the device.
void writeLine(solver::Device device, solver::LineKind kind, const solver::LineValues& values);

// The same line on both devices, first on `first`. A statement that is the same on both (every
// line kind but the title and the heading, whose statements are each device's own) is rendered
// once, and each record goes to one device and then the other.
void writeBoth(solver::Device first, solver::LineKind kind, const solver::LineValues& values);

} // namespace pelvor::program
