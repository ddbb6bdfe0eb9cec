// The signals that end a run early (Ctrl-C, SIGTERM, the terminal closed).
#pragma once

namespace librix {

// Thrown out of a key wait or a long loop once such a signal has arrived; the
// shell catches it and ends the run the quiet way.
struct SignalExit {
  int signal;
};

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. They only note the
// signal; the program acts on it at its next key wait or repaint.
void InstallExitSignalHandlers();

// Notes `signal` as the handlers do; the terminal backend calls it for a
// Ctrl-C that arrives as a key. The first signal noted wins.
void NoteExitSignal(int signal);

// Throws SignalExit when a signal is pending.
void ThrowIfExitSignal();

// For tests: notes a signal as the handler would.
void RaiseExitSignalForTest(int signal);
void ClearExitSignalForTest();

}  // namespace librix
