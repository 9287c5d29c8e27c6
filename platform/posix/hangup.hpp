#pragma once
// A terminal that hangs up tells its session leader with SIGHUP, and every other process that
// uses it only by a read that ends and writes that fail. Whoever the kernel tells first, the
// program ends the same way: a terminal found hung up is taken as the SIGHUP it stands for.

namespace pelvor::platform::posix {

// True when fd is a terminal whose other side has gone (a closed pseudo-terminal master, a line
// that dropped its carrier): poll reports the hang-up, which no live terminal and no other kind
// of character device does.
bool hungUp(int fd);

// Acts on a hang-up found on a standard handle as on a SIGHUP: the program's own SIGHUP handling
// ends the run, and the SIGHUP the kernel sends for the same hang-up is held back, so it does not
// count as a second signal. A caller that started the program with SIGHUP ignored asked it to
// outlive a hang-up: then this does nothing, and the dead terminal fails as any device does. Once
// a termination signal is being acted on, or the first time has been taken, nothing more.
void meetHangup();

} // namespace pelvor::platform::posix
