#pragma once
// Console control events (Ctrl-C, Ctrl-Break, the console closing, logoff, shutdown) reach the
// program on a thread the system starts for them, while the program's own thread runs on. That
// thread never stops or suspends the program's thread, which may be holding a lock of the
// loader's or the heap's, or already ending the process: it notes the event and wakes the
// program's thread, which takes the event up itself at the next point where it waits or calls
// the system, and ends the run from there.
//
// So that no wait outlasts an event, the standard handles' reads and writes are carried out on
// threads of their own, one per handle, while the program's thread waits for the call to finish
// or for an event, whichever comes first: the system cannot break off a read or write that a
// pipe or a console keeps waiting.

#include <windows.h>

namespace pelvor::platform::windows {

enum class StandardChannel { input, output, error };

// ReadFile or WriteFile on the standard handle of channel, as the program's thread would call
// it, with the same result and last error; a call an event's end gives up on fails with
// ERROR_OPERATION_ABORTED. Before that, an event noted meanwhile is taken up.
BOOL readStandard(StandardChannel channel, HANDLE handle, void* buffer, DWORD size, DWORD& got);
BOOL writeStandard(StandardChannel channel, HANDLE handle, const void* bytes, DWORD size,
                   DWORD& written);

// Just before the pause's command is started, and to wait for it (a null process: none could be
// started). A Ctrl-C or Ctrl-Break raised while the command exists, from the moment the system
// created it up to one tick of the system's clock after it ended, is the command's: it shares the
// console and receives the event itself, and the program waits for it as before, whatever status
// the command ends with and however late the system runs the program's own handling of the event.
// One raised before (at the prompt, or while the command is still being started) or after (during
// the rows that follow) ends the run; one noted before commandStarts ends it there, before any
// command is started. The console closing, logoff or shutdown end the run all the same, without
// waiting for the command.
void commandStarts();
void waitForCommand(HANDLE process);

// Just before the process ends: the standard handles' threads that wait for a call end first, and
// the thread of a Ctrl-C or Ctrl-Break the program took up returns to the system.
void closeChannels();

} // namespace pelvor::platform::windows
