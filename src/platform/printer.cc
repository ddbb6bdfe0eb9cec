#include "platform/printer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

extern char** environ;

namespace librix {
namespace {

// Writes the whole job; false when lp stopped reading. SIGPIPE is held back
// meanwhile, so that an lp that exits early cannot end the program, and a
// SIGPIPE raised by the write is taken off again before it is released.
bool WriteJob(int fd, std::string_view job) {
  sigset_t pipeOnly;
  sigset_t previous;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  bool ok = true;
  size_t done = 0;
  while (done < job.size()) {
    const ssize_t w = ::write(fd, job.data() + done, job.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1 &&
      sigismember(&previous, SIGPIPE) == 0) {
    const timespec now{0, 0};
    sigtimedwait(&pipeOnly, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return ok;
}

}  // namespace

PrintOutcome SendPrintJob(std::string_view job, std::string_view title) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return PrintOutcome::kNotStarted;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::string program = "lp";
  std::string titleOption = "-t";
  std::string titleText(title);
  char* argv[] = {program.data(), titleOption.data(), titleText.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "lp", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (spawned != 0) {
    ::close(fds[1]);
    return PrintOutcome::kNotStarted;
  }

  const bool written = WriteJob(fds[1], job);
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return PrintOutcome::kFailed;
  }
  // A program that could not be executed at all ends with 127, as a shell's would.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return PrintOutcome::kNotStarted;
  if (!written || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return PrintOutcome::kFailed;
  return PrintOutcome::kPrinted;
}

}  // namespace librix
