#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>

#include "platform/cp437.h"
#include "platform/signals.h"

extern char** environ;

namespace librix {
namespace {

// How often the wait looks at the signals, the clock and the tick.
constexpr int kSliceMillis = 50;
// How long lp has to end after SIGTERM before it gets SIGKILL.
constexpr int kGraceMillis = 500;
// The most of lp's standard error kept; the rest is read and thrown away, so
// that lp never blocks on a full pipe.
constexpr size_t kStderrKept = 4096;

int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// SIGPIPE is held back while lp has the job, so that an lp that exits early
// cannot end the program; a SIGPIPE raised by the writes is taken off again
// before it is released.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~PipeSignalHeld() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigismember(&previous_, SIGPIPE) == 0 && sigpending(&pending) == 0 &&
        sigismember(&pending, SIGPIPE) == 1) {
      const timespec now{0, 0};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
};

// lp while it runs, with our ends of its pipes. However the job ends (lp's
// own exit, the end of the wait, a signal, a throwing tick) lp is waited for:
// never left behind as a zombie or still running.
class LpProcess {
 public:
  LpProcess(pid_t pid, int input, int errors) : pid_(pid), input_(input), errors_(errors) {}
  ~LpProcess() {
    Stop();
    CloseFd(input_);
    CloseFd(errors_);
  }
  LpProcess(const LpProcess&) = delete;
  LpProcess& operator=(const LpProcess&) = delete;

  int& input() { return input_; }
  int& errors() { return errors_; }

  // True once lp has ended; `status` is its wait status.
  bool Ended(int& status) {
    if (pid_ <= 0) return true;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    return true;
  }

  // SIGTERM to lp's process group (a script and what it started), SIGKILL
  // after the grace, and the wait for lp itself.
  void Stop() {
    if (pid_ <= 0) return;
    CloseFd(input_);
    ::kill(-pid_, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < kGraceMillis; waited += 10) {
      if (Ended(status)) return;
      const timespec step{0, 10 * 1000 * 1000};
      ::nanosleep(&step, nullptr);
    }
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

 private:
  pid_t pid_;
  int input_;
  int errors_;
};

// Reads what lp's standard error holds now; closes it at its end.
void ReadErrors(int& fd, std::string& kept) {
  char buffer[4096];
  while (fd >= 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      const size_t room = kStderrKept - std::min(kept.size(), kStderrKept);
      kept.append(buffer, std::min(room, static_cast<size_t>(got)));
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    CloseFd(fd);
  }
}

// lp's standard error as one line of screen text: runs of white space and
// control characters become one blank, the rest as a file name is shown.
std::string Complaint(const std::string& said) {
  std::string line;
  bool blank = true;  // no blank at the start
  for (char c : said) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F) {
      if (!blank) line += ' ';
      blank = true;
      continue;
    }
    line += c;
    blank = false;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::string text = FileNameToCp437(line);
  if (text.size() > kComplaintChars) text.resize(kComplaintChars);
  return text;
}

}  // namespace

PrintResult SendPrintJob(std::string_view job, std::string_view title, const PrintWait& wait) {
  PrintResult result;
  int input[2];
  int errors[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return {PrintOutcome::kNotStarted, {}};
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return {PrintOutcome::kNotStarted, {}};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  // A group of its own, so that stopping it reaches what it started; the
  // signals this program ignores or holds back reach it as they would reach
  // any program.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);

  std::string program = "lp";
  std::string titleOption = "-t";
  std::string titleText(title);
  char* argv[] = {program.data(), titleOption.data(), titleText.data(), nullptr};
  const PipeSignalHeld held;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "lp", &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);
  ::close(errors[1]);
  if (spawned != 0) {
    ::close(input[1]);
    ::close(errors[0]);
    return {PrintOutcome::kNotStarted, {}};
  }
  LpProcess lp(pid, input[1], errors[0]);
  ::fcntl(lp.input(), F_SETFL, O_NONBLOCK);
  ::fcntl(lp.errors(), F_SETFL, O_NONBLOCK);

  size_t done = 0;
  if (job.empty()) CloseFd(lp.input());
  std::string said;
  const int64_t deadline = NowMillis() + wait.limitMillis;
  int status = 0;
  while (!lp.Ended(status)) {
    if (PendingExitSignal() != 0) {
      lp.Stop();
      return {PrintOutcome::kInterrupted, {}};
    }
    const int64_t left = deadline - NowMillis();
    if (left <= 0) {
      lp.Stop();
      return {PrintOutcome::kTimedOut, {}};
    }
    pollfd ready[2];
    nfds_t count = 0;
    if (lp.input() >= 0) ready[count++] = {lp.input(), POLLOUT, 0};
    if (lp.errors() >= 0) ready[count++] = {lp.errors(), POLLIN, 0};
    const int polled =
        ::poll(ready, count, static_cast<int>(std::min<int64_t>(left, kSliceMillis)));
    // Otherwise the slice is over, or a signal came (looked at next).
    if (polled > 0 && lp.input() >= 0 && ready[0].revents != 0) {
      const ssize_t w = ::write(lp.input(), job.data() + done, job.size() - done);
      if (w > 0) done += static_cast<size_t>(w);
      // lp stopped reading (EPIPE): the job is not whole.
      if ((w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
          done == job.size()) {
        CloseFd(lp.input());
      }
    }
    ReadErrors(lp.errors(), said);
    if (wait.tick) wait.tick();
  }
  ReadErrors(lp.errors(), said);
  // A program that could not be executed at all ends with 127, as a shell's would.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return {PrintOutcome::kNotStarted, {}};
  if (done != job.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.outcome = PrintOutcome::kFailed;
    result.complaint = Complaint(said);
  }
  return result;
}

}  // namespace librix
