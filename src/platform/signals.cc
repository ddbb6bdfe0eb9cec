#include "platform/signals.h"

#include <csignal>

namespace librix {
namespace {

// A signal handler can only leave a note; this is the one global it needs.
volatile std::sig_atomic_t g_pending_signal = 0;

extern "C" void OnExitSignal(int sig) {
  if (g_pending_signal == 0) g_pending_signal = sig;
}

}  // namespace

void InstallExitSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and notices
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

void NoteExitSignal(int signal) { OnExitSignal(signal); }

void ThrowIfExitSignal() {
  if (g_pending_signal != 0) throw SignalExit{g_pending_signal};
}

void RaiseExitSignalForTest(int signal) { g_pending_signal = signal; }
void ClearExitSignalForTest() { g_pending_signal = 0; }

}  // namespace librix
