// The real binary killed or signalled in the middle of its work, in a real
// terminal (tmux): killed at any step of a write (the program stops itself
// there at its test pause, LIBRIX_TEST_PAUSE_BEFORE), every file it writes
// is the old one or a whole new one; SIGTERM and SIGHUP write out the marks.
// Each key goes to the whole screen that the key before it led to.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <regex>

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

const char* const kReportFiles[] = {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"};

// A catalog of `entries` entries, large enough that writing its index takes a while.
std::string BigCatalog(int entries) {
  test::NumberedShape shape;
  shape.preamble = "Library catalog of a large forum";
  shape.fileColumns = true;
  shape.keywords = [](const std::string& n) { return "MODEM FILE" + n; };
  shape.description = [](const std::string& n) { return "  Description of file " + n + "."; };
  return test::NumberedCatalog(entries, shape);
}

void KillAndWait(TmuxSession& s) {
  ASSERT_EQ(::kill(s.ProgramPid(), SIGKILL), 0);
  EXPECT_EQ(s.WaitForExit(), 128 + SIGKILL);
}

// From the main menu to the first catalog's menu item, the bar on it.
void DownToFirstCatalog(TmuxSession& s, MirroredRun& run) {
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
}

// From the main menu to the first catalog's SEARCH OPTIONS (after the index
// result screen when the visit builds one).
void ChooseFirstCatalog(TmuxSession& s, MirroredRun& run, bool buildsIndex) {
  DownToFirstCatalog(s, run);
  if (buildsIndex) {
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find("Index File Created:"), std::string::npos) << s.ScreenText();
  }
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("SEARCH OPTIONS"), std::string::npos) << s.ScreenText();
}

// View All over the catalog line by line, marking its first two entries.
void MarkTwoEntries(TmuxSession& s, MirroredRun& run) {
  ChooseFirstCatalog(s, run, false);
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("File number 1"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("File number 2"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("*Marked*  #    2"), std::string::npos) << s.ScreenText();
}

// A report file with the date and time of its page heads blanked out: the
// time a run wrote it is the one thing two runs write differently.
std::string WithoutTimes(const std::string& report) {
  static const std::regex kWhen("\\d\\d-\\d\\d-\\d{4}/\\d\\d:\\d\\d:\\d\\d");
  return std::regex_replace(report, kWhen, "MM-DD-YYYY/hh:mm:ss");
}

SessionOptions PausedBefore(const std::string& step, const TempDir& state) {
  SessionOptions options;
  if (!step.empty()) options.env["LIBRIX_TEST_PAUSE_BEFORE"] = step;
  options.env["XDG_STATE_HOME"] = state.path();
  return options;
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

// SIGKILL at every step of building and writing an index, the program
// stopped there by its test pause: before the rename the index is missing
// (the temporary file of the write may be left, for the next start-up to
// remove); from the rename on it is the whole index a finished build writes.
TEST_F(KillTest, KilledWhileWritingAnIndex) {
  if (!TestHooksBuiltIn()) GTEST_SKIP() << "built without LIBRIX_TEST_HOOKS";
  const std::string catalog = BigCatalog(300);
  std::string whole;
  {
    TempDir work;
    work.Write("BIG.CAT", catalog);
    work.SetTime("BIG.CAT", 1992, 3, 15);
    TmuxSession s(work);
    MirroredRun run(s, work);
    ChooseFirstCatalog(s, run, true);
    whole = work.Read("BIG.INX");
    KillAndWait(s);
  }
  ASSERT_EQ(whole.size(), 301u * 108);

  struct Case {
    const char* step;
    bool written;    // the index is there, whole
    bool temporary;  // the write's temporary file is left
  };
  for (const Case& c :
       {Case{"read BIG.CAT", false, false}, Case{"create BIG.INX", false, false},
        Case{"write BIG.INX", false, true}, Case{"commit BIG.INX", false, true},
        Case{"rename BIG.INX", false, true}, Case{"syncdir BIG.INX", true, false}}) {
    SCOPED_TRACE(c.step);
    TempDir work;
    TempDir state;
    work.Write("BIG.CAT", catalog);
    work.SetTime("BIG.CAT", 1992, 3, 15);
    TmuxSession s(work, PausedBefore(c.step, state));
    MirroredRun run(s, work);
    DownToFirstCatalog(s, run);
    run.Send("Enter", keys::Enter);
    ASSERT_TRUE(s.WaitUntilStopped()) << s.ScreenText();
    KillAndWait(s);
    EXPECT_EQ(test::HasTemporaryFile(work.path()), c.temporary);
    if (c.written) {
      EXPECT_EQ(work.Read("BIG.INX"), whole) << "a torn index";
    } else {
      EXPECT_FALSE(work.Exists("BIG.INX"));
    }
    EXPECT_EQ(work.Read("BIG.CAT"), catalog);
  }
}

// SIGKILL at every step of the end of a run with marks, the program stopped
// there by its test pause: the three report files are the earlier ones, all
// of them, once the next run's start-up has undone a replacement cut short,
// and after the replacement they are, byte for byte, the ones an undisturbed
// run writes.
TEST_F(KillTest, KilledWhileWritingTheReportFiles) {
  if (!TestHooksBuiltIn()) GTEST_SKIP() << "built without LIBRIX_TEST_HOOKS";
  const std::string catalog = BigCatalog(3);
  // The report files as a run with the same keys writes them, undisturbed.
  test::Flow newer;
  newer.dir.Write("A.CAT", catalog);
  test::WriteTooLargeIndex(newer.dir, "A.CAT");
  for (KeyCode key : {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter,
                      keys::F2, keys::Enter, keys::F2, keys::F9}) {
    newer.term.Press(key);
  }
  newer.Run();
  ASSERT_TRUE(newer.scriptEnded);
  ASSERT_NE(newer.Row(9).find("2 Items saved."), std::string::npos) << newer.Row(9);
  ASSERT_EQ(newer.dir.Read("RIDEDIZU.CUR").size(), 2u * 64);
  const char* const steps[] = {
      "create RIDEDIZU.DES",
      "write RIDEDIZU.TXT",
      "commit RIDEDIZU.CUR",
      "link RIDEDIZU.TXT",
      "rename RIDEDIZU.DES",
      "rename RIDEDIZU.TXT",
      "rename RIDEDIZU.CUR",
      "syncdir RIDEDIZU.DES",
      "unlink RIDEDIZU.DES",
      "",  // no pause: killed at the print options, after the replacement
  };
  for (const char* step : steps) {
    SCOPED_TRACE(*step ? step : "after the replacement");
    TempDir work;
    TempDir state;
    work.Write("A.CAT", catalog);
    test::WriteTooLargeIndex(work, "A.CAT");
    for (const char* name : kReportFiles) work.Write(name, std::string("earlier ") + name);
    {
      TmuxSession s(work, PausedBefore(step, state));
      MirroredRun run(s, work);
      MarkTwoEntries(s, run);
      if (*step) {
        run.Send("F9", keys::F9);
        ASSERT_TRUE(s.WaitUntilStopped()) << s.ScreenText();
      } else {
        ASSERT_TRUE(run.Press("F9", keys::F9)) << s.ScreenText();
        ASSERT_NE(s.ScreenText().find("2 Items saved."), std::string::npos) << s.ScreenText();
      }
      KillAndWait(s);
    }
    // The next run's start-up, which puts back what the kill left half done.
    Platform(work.path()).RemoveStaleTemporaries({"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"});
    EXPECT_FALSE(test::HasTemporaryFile(work.path()));
    int unchanged = 0;
    for (const char* name : kReportFiles)
      unchanged += work.Read(name) == std::string("earlier ") + name;
    if (*step) {
      EXPECT_EQ(unchanged, 3) << "a run killed before the end of the replacement replaced files";
      continue;
    }
    for (const char* name : kReportFiles) {
      EXPECT_EQ(WithoutTimes(work.Read(name)), WithoutTimes(newer.dir.Read(name))) << name;
    }
  }
}

// Two runs in one directory, the first stopped (its test pause, SIGSTOP)
// between the renames of its report set, holding the directory's lock. A
// second run starts there, marks an entry and leaves: its start-up leaves
// the first run's temporary files alone, its exit gives up on the lock after
// its bounded wait, reports "Locking conflict" and keeps its mark in its
// state directory. The first run, continued, finishes its set whole.
TEST_F(KillTest, ASecondRunWhileTheFirstIsStoppedInItsCommit) {
  if (!TestHooksBuiltIn()) GTEST_SKIP() << "built without LIBRIX_TEST_HOOKS";
  TempDir work;
  TempDir firstState;
  TempDir secondState;
  work.Write("A.CAT", BigCatalog(3));
  test::WriteTooLargeIndex(work, "A.CAT");
  for (const char* name : kReportFiles) work.Write(name, std::string("earlier ") + name);
  TmuxSession first(work, PausedBefore("rename RIDEDIZU.TXT", firstState));
  MirroredRun firstRun(first, work);
  MarkTwoEntries(first, firstRun);
  firstRun.Send("F9", keys::F9);
  ASSERT_TRUE(first.WaitUntilStopped()) << first.ScreenText();
  std::vector<std::string> held;
  for (const auto& e : std::filesystem::directory_iterator(work.path())) {
    held.push_back(e.path().filename().string());
  }
  std::sort(held.begin(), held.end());
  {
    TmuxSession second(work, PausedBefore("", secondState));
    MirroredRun secondRun(second, work);
    ChooseFirstCatalog(second, secondRun, false);
    std::vector<std::string> now;
    for (const auto& e : std::filesystem::directory_iterator(work.path())) {
      now.push_back(e.path().filename().string());
    }
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, held) << "the second start-up touched the first run's files";
    ASSERT_TRUE(secondRun.Press("Enter", keys::Enter)) << second.ScreenText();
    ASSERT_TRUE(secondRun.Press("F2", keys::F2)) << second.ScreenText();
    ASSERT_NE(second.ScreenText().find("*Marked*  #    1"), std::string::npos);
    second.SendKeys({"F9"});
    ASSERT_TRUE(second.WaitForText(" [Program Loc  99]  DOS error: Locking conflict"))
        << second.ScreenText();
    ASSERT_EQ(::kill(second.ProgramPid(), SIGTERM), 0);
    EXPECT_EQ(second.WaitForExit(), 128 + SIGTERM);
    EXPECT_NE(second.StandardError().find(
                  "LIBRIX.CNF: another run of librix holds the directory and does not let go "
                  "(program location 99); the marked item is in " +
                  secondState.path() + "/librix/"),
              std::string::npos)
        << second.StandardError();
  }
  int keptMarks = 0;
  for (const auto& dir :
       std::filesystem::directory_iterator(std::filesystem::path(secondState.path()) / "librix")) {
    keptMarks += std::filesystem::file_size(dir.path() / "RIDEDIZU.CUR") == 64;
  }
  EXPECT_EQ(keptMarks, 1);
  ASSERT_EQ(::kill(first.ProgramPid(), SIGCONT), 0);
  ASSERT_TRUE(firstRun.WaitForExpected()) << first.ScreenText();
  ASSERT_NE(first.ScreenText().find("2 Items saved."), std::string::npos);
  EXPECT_EQ(work.Read("RIDEDIZU.CUR").size(), 2u * 64);
  EXPECT_NE(work.Read("RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
  EXPECT_FALSE(test::HasTemporaryFile(work.path()));
  KillAndWait(first);
}

// SIGTERM or SIGHUP (the terminal window closed) while an entry of a search
// is shown, with two entries marked: the run ends at once, and the marks, the
// rates and the report files are all written.
TEST_F(KillTest, TermAndHangUpDuringASearchWriteTheMarks) {
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir work;
    work.Write("A.CAT", BigCatalog(5));
    work.SetTime("A.CAT", 1992, 3, 15);
    TmuxSession s(work);
    MirroredRun run(s, work);
    // The index is built; then a keyword search marks two entries.
    ChooseFirstCatalog(s, run, true);
    ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find("Enter Search string for:"), std::string::npos);
    ASSERT_TRUE(run.Type("modem")) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find("File number 1"), std::string::npos) << s.ScreenText();
    ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
    ASSERT_TRUE(run.Press("F3", keys::F3)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find("File number 2"), std::string::npos) << s.ScreenText();
    ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
    ASSERT_NE(s.ScreenText().find("*Marked*  #    2"), std::string::npos) << s.ScreenText();
    ASSERT_EQ(::kill(s.ProgramPid(), signal), 0);
    EXPECT_EQ(s.WaitForExit(), 128 + signal);
    EXPECT_EQ(work.Read("RIDEDIZU.CUR").size(), 2u * 64);
    EXPECT_NE(work.Read("RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
    EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
    EXPECT_FALSE(test::HasTemporaryFile(work.path()));
  }
}

}  // namespace
}  // namespace librix
