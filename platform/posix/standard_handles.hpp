#pragma once
// What the start-up found of descriptors 0 to 2, for the report file's open.

namespace pelvor::platform::posix {

// True when a standard handle was closed at the start and no null device could stand in for it:
// the next descriptor the system hands out is then that handle's.
bool aStandardHandleIsClosed();

} // namespace pelvor::platform::posix
