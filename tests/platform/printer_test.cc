// The lp job runner on its own, with fake lp scripts on PATH: what it reports
// when lp succeeds, fails, floods its standard error, never reads or never
// exits, and when an exit signal arrives while lp has the job.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/signals.h"
#include "support/fake_lp.h"
#include "support/flow.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::FakeLp;
using test::ProcessExists;
using test::TempDir;

// Whether a process that is not ours to wait for has died (it may stay a
// zombie until its new parent waits for it), within the tests' patience.
bool Dies(pid_t pid) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(test::kPatienceSeconds);
  for (;;) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z')
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A tick that holds the wait until lp has called `ready`, so that the bound
// of a test runs out only after that, however slowly the script starts.
std::function<void()> UntilReady(const FakeLp& lp) {
  return [&lp] {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(test::kPatienceSeconds);
    while (lp.Pid() == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
}

TEST(PrinterTest, WhatLpDidIsWhatIsReported) {
  const std::string bigJob(1 << 20, 'x');  // more than a pipe holds: written as lp reads
  struct Case {
    const char* what;
    std::string script;
    std::string job;
    PrintOutcome outcome;
    std::string complaint;
  };
  const Case cases[] = {
      {"takes the job", "cat > job\necho queued; echo noise >&2\n", bigJob, PrintOutcome::kPrinted,
       ""},
      {"takes an empty job", "cat > job\n", "", PrintOutcome::kPrinted, ""},
      {"fails with a message",
       "cat >/dev/null\necho 'lp: Error - The printer or class does not exist.' >&2\nexit 1\n",
       "job", PrintOutcome::kFailed, "lp: Error - The printer or class does not exist."},
      {"fails without a word", "cat >/dev/null\nexit 3\n", "job", PrintOutcome::kFailed, ""},
      // An lp that exits at once without reading: a large job then meets a
      // closed pipe, which must neither end the program nor count as printed.
      {"stops reading", "exit 0\n", std::string(4 << 20, 'x'), PrintOutcome::kFailed, ""},
      {"cannot be executed", "exit 127\n", "job", PrintOutcome::kNotStarted, ""},
      // Killed by a signal of its own: not printed, whatever it said.
      {"dies of a signal", "echo dying >&2\nkill -KILL $$\n", "job", PrintOutcome::kFailed,
       "dying"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLp lp(c.script);
    const PrintResult result = SendPrintJob(c.job, "JOB");
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.complaint, c.complaint);
    if (c.outcome == PrintOutcome::kPrinted) {
      EXPECT_EQ(lp.dir().Read("job"), c.job);
    }
  }
}

TEST(PrinterTest, NoLpOnPathIsNotStarted) {
  TempDir empty;
  std::optional<std::string> old;
  if (const char* p = std::getenv("PATH")) old = p;
  setenv("PATH", empty.path().c_str(), 1);
  const PrintResult result = SendPrintJob("job", "JOB");
  if (old) {
    setenv("PATH", old->c_str(), 1);
  } else {
    unsetenv("PATH");
  }
  EXPECT_EQ(result.outcome, PrintOutcome::kNotStarted);
}

// lp's standard error is shown on the screen's message line: bytes that
// would start a terminal sequence, line ends and tabs, UTF-8 that CP437 has
// or lacks, stray bytes and a flood all come out as one short line of CP437
// text that draws as it reads.
TEST(PrinterTest, TheComplaintIsOneSafeLineOfScreenText) {
  struct Case {
    const char* what;
    std::string printed;  // printf's format: octal escapes
    std::string complaint;
  };
  const Case cases[] = {
      {"escape sequences", "lp: \\033]2;owned\\007\\033[2J\\033[31mred\\n",
       "lp: ]2;owned [2J [31mred"},
      {"lines and tabs", "\\n\\n  lp: first\\r\\n\\tsecond line  \\n", "lp: first second line"},
      {"UTF-8 and stray bytes",
       "caf\\303\\251 \\342\\224\\200 \\342\\200\\234q\\342\\200\\235 \\377\\376 \\302\\233x",
       "caf\x82 \xC4 ?q? ?? ?x"},
      {"a flood", "%05000d", std::string(80, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLp lp("cat >/dev/null\nprintf '" + c.printed + "' 0 >&2\nexit 1\n");
    const PrintResult result = SendPrintJob("job", "JOB");
    EXPECT_EQ(result.outcome, PrintOutcome::kFailed);
    EXPECT_EQ(result.complaint, c.complaint);
    for (char ch : result.complaint) EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
  }
  // Megabytes of it: read to the end (lp never blocks on it), a line kept.
  FakeLp lp("cat >/dev/null\nhead -c 3000000 /dev/zero | tr '\\0' x >&2\nexit 1\n");
  const PrintResult result = SendPrintJob("job", "JOB");
  EXPECT_EQ(result.outcome, PrintOutcome::kFailed);
  EXPECT_EQ(result.complaint, std::string(kComplaintChars, 'x'));
}

// An lp that never ends is given up at the bound and stopped, whether it
// reads the job or not, ignores SIGTERM or has a child of its own: lp and
// its children are gone afterwards and lp has been waited for.
TEST(PrinterTest, AnLpThatNeverEndsIsStoppedAtTheBound) {
  struct Case {
    const char* what;
    std::string script;
    std::string job;
  };
  const Case cases[] = {
      {"reads, then sleeps", "cat >/dev/null\nready\nexec sleep 600\n", "job"},
      {"never reads", "ready\nexec sleep 600\n", std::string(4 << 20, 'x')},
      {"ignores SIGTERM, with a child", "trap '' TERM\nsleep 600 &\necho $! > child\nready\nwait\n",
       "job"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLp lp(c.script);
    PrintWait wait;
    wait.limitMillis = 300;
    wait.tick = UntilReady(lp);
    const PrintResult result = SendPrintJob(c.job, "JOB", wait);
    EXPECT_EQ(result.outcome, PrintOutcome::kTimedOut);
    ASSERT_GT(lp.Pid(), 0);
    EXPECT_FALSE(ProcessExists(lp.Pid()));
    if (const pid_t child = lp.NumberIn("child"); child > 0) {
      EXPECT_TRUE(Dies(child));
    }
  }
}

// SIGINT, SIGTERM or SIGHUP while lp has the job (here lp sends it to the
// program itself, then never ends): the wait ends at once as interrupted,
// the signal stays noted for the run's end, and lp is stopped and waited for.
TEST(PrinterTest, AnExitSignalEndsTheWait) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    FakeLp lp("ready\nkill -" + std::to_string(sig) + " $PPID\nexec sleep 600\n");
    // The handlers belong to the program, not to the test process.
    const std::string report = test::RunInChildProcess([&] {
      InstallExitSignalHandlers();
      const PrintResult result = SendPrintJob("job", "JOB");  // the real bound, 30 s
      const pid_t pid = lp.Pid();
      return std::to_string(static_cast<int>(result.outcome)) + " " +
             std::to_string(PendingExitSignal()) + " " +
             (pid > 0 && !ProcessExists(pid) ? "gone" : "left");
    });
    EXPECT_EQ(report, std::to_string(static_cast<int>(PrintOutcome::kInterrupted)) + " " +
                          std::to_string(sig) + " gone");
  }
}

// The caller's tick may end the wait by throwing (a Ctrl-C read as a key):
// lp is stopped and waited for on the way out.
TEST(PrinterTest, AThrowingTickStopsLp) {
  FakeLp lp("ready\nexec sleep 600\n");
  PrintWait wait;
  int ticks = 0;
  wait.tick = [&] {
    // Once lp has said who it is.
    if (++ticks > 1 && lp.Pid() > 0) throw SignalExit{SIGINT};
  };
  bool thrown = false;
  try {
    SendPrintJob("job", "JOB", wait);
  } catch (const SignalExit& exit) {
    thrown = exit.signal == SIGINT;
  }
  EXPECT_TRUE(thrown);
  EXPECT_FALSE(ProcessExists(lp.Pid()));
}

}  // namespace
}  // namespace librix
