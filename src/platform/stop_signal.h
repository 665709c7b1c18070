#pragma once

#include <string>

namespace ferrox {

/// Makes SIGTERM and SIGINT ask the running copy to stop, as the window's Stop does: the
/// current transaction ends cleanly and the log counts what the target holds. The handler only
/// records the signal (and wakes StopSignalFd); a second one ends the process at once, for a
/// run that cannot come to an end (a server that does not answer).
void InstallStopSignals();

/// The signal that asked the run to stop, or 0.
int StopSignalNumber();

/// Whether a stop signal arrived.
inline bool StopSignalReceived() { return StopSignalNumber() != 0; }

/// "SIGTERM", "SIGINT" (or "signal N").
std::string StopSignalName(int signalNumber);

/// A descriptor that becomes readable when a stop signal arrives, so an event loop can react;
/// -1 before InstallStopSignals.
int StopSignalFd();

/// Forgets a signal that arrived and drains StopSignalFd, so the next one stops a run again
/// (a test that sends itself a signal).
void ResetStopSignal();

}  // namespace ferrox
