// The real binary in a real terminal (tmux) meeting the signals that would
// end a process: sent with kill at screens with marks pending and at the
// steps of an index build, a file-size limit during an index write, and an
// lp that never ends. After each, the terminal is as it was before the run
// (its modes, the cursor shown, the normal screen), the files on disk are
// whole, and the exit status says what ended the run.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/test_hooks.h"
#include "support/flow.h"
#include "support/test_catalogs.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::MirroredRun;
using test::SessionOptions;
using test::TempDir;
using test::TmuxSession;

// Whether a process has died (gone, or a zombie for its new parent to wait
// for), within the tests' patience.
bool Dies(TmuxSession& s, pid_t pid) {
  return s.WaitUntil([pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
  });
}

class SignalTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    // A.CAT is searched line by line; BIG.CAT's first visit builds its index.
    work.Write("A.CAT", test::TwoEntryCatalog());
    test::WriteTooLargeIndex(work, "A.CAT");
    work.SetTime("A.CAT", 1992, 3, 15);
  }

  SessionOptions Options(const std::string& pause = "") const {
    SessionOptions options;
    options.env["XDG_STATE_HOME"] = state.path();
    if (!pause.empty()) options.env["LIBRIX_TEST_PAUSE_BEFORE"] = pause;
    return options;
  }

  // Both entries of A.CAT marked, the second one shown.
  static void MarkTwo(TmuxSession& s, MirroredRun& run) {
    ASSERT_TRUE(run.Start()) << s.ScreenText();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find("SEARCH OPTIONS"), std::string::npos) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();  // View All
    ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find("*Marked*  #    2"), std::string::npos) << s.ScreenText();
  }

  // From a shown entry back to the main menu, the bar on BIG.
  static void DownToBig(TmuxSession& s, MirroredRun& run) {
    ASSERT_TRUE(run.Press("F8", keys::F8)) << s.ScreenText();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  }

  // Takes away what an earlier run of the test wrote.
  void ClearOutputs() const {
    for (const char* name :
         {"RIDEDIZU.CUR", "RIDEDIZU.TXT", "RIDEDIZU.DES", "LIBRIX.CNF", "BIG.INX"}) {
      std::filesystem::remove(work.PathOf(name));
    }
  }

  // The run ended by `sig`: the terminal given back whole, the marks and
  // the rates written, no temporary file, nothing said on standard error.
  void ExpectQuietEnd(TmuxSession& s, int sig) {
    EXPECT_EQ(s.WaitForExit(), 128 + sig);
    EXPECT_FALSE(s.ModesBefore().empty());
    EXPECT_EQ(s.ModesAfter(), s.ModesBefore()) << "the terminal's modes (stty -g)";
    EXPECT_TRUE(
        s.WaitForPaneFormat("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}", "0 1 0"))
        << "normal screen, cursor shown, keypad off";
    EXPECT_EQ(work.Read("RIDEDIZU.CUR").size(), 2u * 64);
    EXPECT_NE(work.Read("RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
    EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
    EXPECT_FALSE(test::HasTemporaryFile(work.path()));
    EXPECT_EQ(s.StandardError(), "");
  }

  TempDir work;
  TempDir state;
};

// Each signal the kernel or another program may send, at a shown entry with
// two marks.
TEST_F(SignalTerminalTest, EachSignalAtAShownEntry) {
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
    SCOPED_TRACE(sig);
    ClearOutputs();
    TmuxSession s(work, Options());
    MirroredRun run(s, work);
    MarkTwo(s, run);
    ASSERT_EQ(::kill(s.ProgramPid(), sig), 0);
    ExpectQuietEnd(s, sig);
  }
}

// At the main menu with marks pending, and at the print options (the marks
// written already).
TEST_F(SignalTerminalTest, AtTheMainMenuAndThePrintOptions) {
  struct Case {
    const char* tmuxKey;
    KeyCode key;
    const char* shows;
    int sig;
  };
  for (const Case& c : {Case{"F8", keys::F8, "Select Catalog using", SIGQUIT},
                        Case{"F9", keys::F9, "Print Options", SIGUSR1}}) {
    SCOPED_TRACE(c.tmuxKey);
    ClearOutputs();
    TmuxSession s(work, Options());
    MirroredRun run(s, work);
    MarkTwo(s, run);
    ASSERT_TRUE(run.Press(c.tmuxKey, c.key)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find(c.shows), std::string::npos) << s.ScreenText();
    ASSERT_EQ(::kill(s.ProgramPid(), c.sig), 0);
    ExpectQuietEnd(s, c.sig);
  }
}

// The program stopped (its test pause) as its index build reads the catalog
// and as it writes the index, with marks pending; the signal arrives, then
// the program goes on: the scan is abandoned (no index), a write under way
// is finished (the whole index); never a temporary file.
TEST_F(SignalTerminalTest, DuringAnIndexBuild) {
  if (!TestHooksBuiltIn()) GTEST_SKIP() << "built without LIBRIX_TEST_HOOKS";
  work.Write("BIG.CAT", test::Generated(3000, 7, false, 0));
  work.SetTime("BIG.CAT", 1992, 3, 15);
  struct Case {
    const char* step;
    bool indexed;
    int sig;
  };
  for (const Case& c :
       {Case{"read BIG.CAT", false, SIGALRM}, Case{"write BIG.INX", true, SIGUSR2}}) {
    SCOPED_TRACE(c.step);
    ClearOutputs();
    TmuxSession s(work, Options(c.step));
    MirroredRun run(s, work);
    MarkTwo(s, run);
    DownToBig(s, run);
    run.Send("Enter", keys::Enter);
    ASSERT_TRUE(s.WaitUntilStopped()) << s.ScreenText();
    ASSERT_EQ(::kill(s.ProgramPid(), c.sig), 0);
    ASSERT_EQ(::kill(s.ProgramPid(), SIGCONT), 0);
    ExpectQuietEnd(s, c.sig);
    if (c.indexed) {
      EXPECT_EQ(work.Read("BIG.INX").size(), 3001u * 108);
    } else {
      EXPECT_FALSE(work.Exists("BIG.INX"));
    }
  }
}

// The signals of a fault are not exit signals: the program dies of them, but
// only after giving the terminal back.
TEST_F(SignalTerminalTest, FaultSignalsGiveTheTerminalBackAndKill) {
  for (int sig : {SIGTRAP, SIGSYS}) {
    SCOPED_TRACE(sig);
    TmuxSession s(work, Options());
    MirroredRun run(s, work);
    ASSERT_TRUE(run.Start()) << s.ScreenText();
    ASSERT_EQ(::kill(s.ProgramPid(), sig), 0);
    EXPECT_EQ(s.WaitForExit(), 128 + sig);
    EXPECT_EQ(s.ModesAfter(), s.ModesBefore()) << "the terminal's modes (stty -g)";
    EXPECT_TRUE(
        s.WaitForPaneFormat("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}", "0 1 0"));
    EXPECT_FALSE(work.Exists("LIBRIX.CNF"));
  }
}

// The screen an in-memory run of the same files and keys shows under the
// same file-size limit, in a process of its own.
std::vector<std::string> ScreenUnderFileSizeLimit(const TempDir& work,
                                                  const std::vector<KeyCode>& keys,
                                                  rlim_t limitBytes) {
  test::Flow f;
  f.platform.clockOverride.reset();
  f.platform.memoryOverride.reset();
  f.platform.diskOverride.reset();
  for (const auto& e : std::filesystem::directory_iterator(work.path())) {
    const std::string name = e.path().filename().string();
    f.dir.Write(name, work.Read(name));
    std::filesystem::last_write_time(f.dir.PathOf(name), e.last_write_time());
  }
  for (KeyCode key : keys) f.term.Press(key);
  const std::string shown = test::RunInChildProcess([&] {
    const rlimit limit{limitBytes, limitBytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    ::signal(SIGXFSZ, SIG_IGN);  // as the program has it
    f.Run();
    std::string lines;
    for (const std::string& line : f.term.ShownLines()) lines += line + "\n";
    return lines;
  });
  std::vector<std::string> lines;
  std::istringstream in(shown);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// `ulimit -f` below the size of the index a visit builds: the write fails
// as a full disk at the index's location (4) instead of killing the
// program; the report, then a normal end after an error: status 1, the
// terminal given back, the marks kept in the state directory, the reason on
// standard error, no index and no temporary file.
TEST_F(SignalTerminalTest, FileSizeLimitDuringAnIndexWrite) {
  work.Write("BIG.CAT", test::Generated(10000, 7, false, 0));  // an index of 1,080,108 bytes
  work.SetTime("BIG.CAT", 1992, 3, 15);
  SessionOptions options = Options();
  options.setup = "ulimit -f 1024";  // blocks of 512 bytes in sh: 512 KB
  const std::vector<KeyCode> keys = {keys::Down,  keys::Down,  keys::Down, keys::Down,
                                     keys::Enter, keys::Enter, keys::F2,   keys::Enter,
                                     keys::F2,    keys::F8,    keys::Down, keys::Down,
                                     keys::Down,  keys::Down,  keys::Down, keys::Enter};
  const std::vector<std::string> report = ScreenUnderFileSizeLimit(work, keys, 1024 * 512);
  ASSERT_FALSE(report.empty());
  ASSERT_NE(report.back().find(" [Program Loc  4]  DOS error: Disk is full"), std::string::npos)
      << report.back();
  TmuxSession s(work, options);
  MirroredRun run(s, work);
  MarkTwo(s, run);
  DownToBig(s, run);
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForScreen(report)) << s.ScreenText();
  s.SendKeys({"Enter"});
  EXPECT_EQ(s.WaitForExit(), 1);
  EXPECT_EQ(s.ModesAfter(), s.ModesBefore()) << "the terminal's modes (stty -g)";
  EXPECT_TRUE(s.WaitForPaneFormat("#{alternate_on} #{cursor_flag}", "0 1"));
  EXPECT_FALSE(work.Exists("BIG.INX"));
  EXPECT_FALSE(work.Exists("LIBRIX.CNF"));  // nothing is saved after an error
  EXPECT_FALSE(test::HasTemporaryFile(work.path()));
  std::string kept;
  for (const auto& e : std::filesystem::directory_iterator(state.path() + "/librix")) {
    kept = e.path().string();
  }
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(std::filesystem::file_size(kept + "/RIDEDIZU.CUR"), 2u * 64);
  EXPECT_EQ(s.StandardError(),
            "librix: BIG.INX: File too large (program location 4); the 2 marked items are in " +
                kept + "/\n");
}

// lp never ends: at the print options the program waits for it, and Ctrl-C
// typed, SIGTERM and SIGHUP each end the run there, lp stopped with it.
TEST_F(SignalTerminalTest, AnLpThatNeverEnds) {
  TempDir bin;
  bin.Write("lp",
            "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid.tmp\"\nmv "
            "\"$(dirname \"$0\")/pid.tmp\" \"$(dirname \"$0\")/pid\"\nexec sleep 600\n");
  ::chmod(bin.PathOf("lp").c_str(), 0755);
  struct Case {
    int sig;  // 0: Ctrl-C typed
    int status;
  };
  for (const Case& c : {Case{0, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    SCOPED_TRACE(c.status);
    std::filesystem::remove(bin.PathOf("pid"));
    ClearOutputs();
    SessionOptions options = Options();
    const char* path = std::getenv("PATH");
    options.env["PATH"] = bin.path() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    TmuxSession s(work, options);
    MirroredRun run(s, work);
    MarkTwo(s, run);
    ASSERT_TRUE(run.Press("F9", keys::F9)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();  // Print Headers only
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitUntil([&] { return bin.Exists("pid"); })) << s.ScreenText();
    const pid_t lp = std::atoi(bin.Read("pid").c_str());
    if (c.sig == 0) {
      s.SendKeys({"C-c"});
    } else {
      ASSERT_EQ(::kill(s.ProgramPid(), c.sig), 0);
    }
    ExpectQuietEnd(s, c.status - 128);
    EXPECT_TRUE(Dies(s, lp)) << "lp " << lp << " is still running";
  }
}

}  // namespace
}  // namespace librix
