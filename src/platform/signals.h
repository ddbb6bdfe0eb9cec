// The signals that end a run early (Ctrl-C, SIGTERM, the terminal closed, and
// every other signal whose default is to end the process quietly).
#pragma once

#include <vector>

namespace librix {

// Thrown out of a key wait or a long loop once such a signal has arrived; the
// shell catches it and ends the run the quiet way.
struct SignalExit {
  int signal;
};

// The signals that end the run the quiet way: SIGINT, SIGTERM, SIGHUP and
// every other one that would end the process with the terminal raw and the
// marks lost (SIGQUIT, SIGUSR1, SIGUSR2, the timers' and CPU limit's, SIGIO,
// SIGPWR, the real-time signals).
std::vector<int> ExitSignals();

// Installs the handlers for ExitSignals(). They only note the signal; the
// program acts on it at its next key wait or repaint. SIGXFSZ is ignored, so
// that a write past the file-size limit fails (EFBIG, "Disk is full") and is
// reported where it happened instead of ending the process.
void InstallExitSignalHandlers();

// Notes `signal` as the handlers do; the terminal backend calls it for a
// Ctrl-C that arrives as a key. The first signal noted wins.
void NoteExitSignal(int signal);

// The signal noted, or 0.
int PendingExitSignal();

// Throws SignalExit when a signal is pending.
void ThrowIfExitSignal();

// For tests: notes a signal as the handler would.
void RaiseExitSignalForTest(int signal);
void ClearExitSignalForTest();

}  // namespace librix
