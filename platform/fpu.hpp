#pragma once
// The floating-point unit's settings and traps.

namespace pelvor::platform {

using TrapHandler = void (*)(int code);

// Round to nearest; clears stale exception flags; unmasks invalid operation, division by zero
// and overflow, whose faults then call onTrap with 0x81, 0x83 or 0x84 in place of the faulting
// operation. Returns false where the machine cannot trap.
bool enableFloatingPointTraps(TrapHandler onTrap);

// The fault the exception flags show, or 0: division by zero before overflow before invalid
// operation, since the infinity of the first two is what makes later operations invalid.
int raisedFloatingPointFault();

} // namespace pelvor::platform
