#pragma once

// SIGTERM, SIGINT and SIGHUP as something to read instead of something that interrupts: they are
// blocked and wait in a descriptor until the program's event loop reads them. Blocked signals
// cannot reach a handler that a library installs for them later (the embedded database engine
// installs its own when it attaches), and the program ends the way its user would end it.

/// Blocks the three signals in the calling thread; threads started afterwards inherit the block,
/// so call it before any other thread starts. Processes started later get them unblocked again.
void BlockTerminationSignals();

/// A descriptor (non-blocking, close-on-exec) that becomes readable when one of the signals is
/// pending; -1 when the system has none to give. The signals must be blocked already.
int OpenTerminationSignalFd();

/// The number of the signal waiting in `fd` (taking it), or 0 when none waits.
int TakeTerminationSignal(int fd);

/// Closes a descriptor from OpenTerminationSignalFd.
void CloseTerminationSignalFd(int fd);
