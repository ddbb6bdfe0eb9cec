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

std::vector<int> ExitSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signals.push_back(sig);
  return signals;
}

void InstallExitSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnExitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns and notices
  for (int sig : ExitSignals()) sigaction(sig, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void NoteExitSignal(int signal) { OnExitSignal(signal); }

int PendingExitSignal() { return g_pending_signal; }

void ThrowIfExitSignal() {
  if (g_pending_signal != 0) throw SignalExit{g_pending_signal};
}

void RaiseExitSignalForTest(int signal) { g_pending_signal = signal; }
void ClearExitSignalForTest() { g_pending_signal = 0; }

}  // namespace librix
