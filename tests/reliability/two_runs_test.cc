// Two runs in one directory: one writer at a time under the directory's
// lock. A second run that starts while the first commits leaves the first
// run's temporary files alone; one that would commit meanwhile waits a
// bounded time and then keeps its marks in the state directory; one that
// began before the other run's set was written keeps that set in the state
// directory before replacing it. Both runs' marks survive, and no set is
// ever a mixture. (Two Platforms in one process lock each other out as two
// processes do.)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "marks/marks.h"
#include "screen/memory_terminal.h"
#include "shell/exit_sequence.h"
#include "shell/run.h"
#include "shell/startup.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;
using test::TempDir;

const std::vector<std::string> kSet = {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"};

std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".librix-")) names.push_back(name);
  }
  return names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first run: two entries of A.CAT marked, then F9; it ends at the print
// options.
void FirstRunKeys(Flow& f) {
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter});
  f.term.Press({keys::F2, keys::Enter, keys::F2, keys::F9});
}

// A second run in the first one's directory, driven step by step.
struct SecondRun {
  Flow f;
  TempDir state;
  explicit SecondRun(const std::string& dir) {
    f.platform = Platform(dir);
    f.platform.memoryOverride = 600000;
    f.platform.diskOverride = int64_t{1} << 30;
    f.platform.clockOverride = LocalTime{1992, 3, 15, 11, 0, 0};
    f.platform.stateDirectory = state.path();
    f.platform.lockPatience = std::chrono::milliseconds(0);
  }
  void StartAndMark() {
    ASSERT_EQ(StartUp(f.ctx, f.options), StartupResult::kMainMenu);
    CatalogRecord shown;
    shown.Slot(1) = "[71111,2222]    Lib: 12";
    shown.Slot(2) = "ZMOD30.EXE/Bin  Bytes:  40000, Count: 4000, 18-Feb-92";
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "A");
  }
  void Exit() {
    f.term.Press(keys::Enter);  // the error report's key, when there is one
    try {
      ExitSequence(f.ctx);
    } catch (const ScriptEnded&) {
    }
  }
};

// The first run's set, whole: two items.
void ExpectFirstRunsSet(const std::string& dir) {
  EXPECT_EQ(ReadFile(dir + "/RIDEDIZU.CUR").size(), 2u * 64);
  EXPECT_NE(ReadFile(dir + "/RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
  EXPECT_NE(ReadFile(dir + "/RIDEDIZU.DES").find("[ 2]"), std::string::npos);
  EXPECT_EQ(ReadFile(dir + "/RIDEDIZU.DES").find("ZMOD30"),
            ReadFile(dir + "/RIDEDIZU.DES").rfind("ZMOD30"));
}

// The second run's set, whole: one item, ZMOD30.
void ExpectSecondRunsSet(const std::string& dir) {
  EXPECT_EQ(ReadFile(dir + "/RIDEDIZU.CUR").size(), 64u);
  EXPECT_NE(ReadFile(dir + "/RIDEDIZU.TXT").find(" Total   1 "), std::string::npos);
  EXPECT_NE(ReadFile(dir + "/RIDEDIZU.DES").find("ZMOD30"), std::string::npos);
  EXPECT_EQ(ReadFile(dir + "/RIDEDIZU.DES").find("[ 2]"), std::string::npos);
}

// The steps of the first run's commits at its end: LIBRIX.CNF, then the set.
std::vector<std::string> CommitSteps() {
  Flow f;
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(f.dir, "A.CAT");
  for (const std::string& name : kSet) f.dir.Write(name, "earlier " + name);
  std::vector<std::string> steps;
  f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
    if (file == "LIBRIX.CNF" || file.starts_with("RIDEDIZU.")) {
      steps.push_back(std::string(what) + " " + std::string(file));
    }
  };
  FirstRunKeys(f);
  f.Run();
  return steps;
}

class TwoRunsTest : public ::testing::TestWithParam<bool> {};

// At every counted operation of the first run's commits, a second run
// starts: its start-up leaves the first run's temporary files alone. With
// the parameter false it also ends there, while the first run holds the
// lock: its commits give up at once (patience 0 here) and its mark goes to
// the state directory. With true it ends after the first run: it finds the
// set it could not see at its start and keeps it in the state directory.
TEST_P(TwoRunsTest, ASecondRunAtEveryStepOfTheFirstRunsCommit) {
  const bool endsAfter = GetParam();
  const std::vector<std::string> steps = CommitSteps();
  ASSERT_GE(steps.size(), 23u);
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(steps[k]);
    Flow first;
    first.dir.Write("A.CAT", test::TwoEntryCatalog());
    test::WriteTooLargeIndex(first.dir, "A.CAT");
    for (const std::string& name : kSet) first.dir.Write(name, "earlier " + name);
    SecondRun second(first.dir.path());
    size_t seen = 0;
    std::vector<std::string> temporariesBefore;
    first.platform.operationObserver = [&](std::string_view what, std::string_view file) {
      if (!(file == "LIBRIX.CNF" || file.starts_with("RIDEDIZU.")) || seen++ != k) return;
      EXPECT_EQ(std::string(what) + " " + std::string(file), steps[k]);
      temporariesBefore = Temporaries(first.dir.path());
      second.StartAndMark();
      EXPECT_EQ(Temporaries(first.dir.path()), temporariesBefore) << "the first run's files went";
      EXPECT_TRUE(second.f.platform.leftInPlace().empty());
      if (!endsAfter) second.Exit();
    };
    FirstRunKeys(first);
    first.Run();
    first.platform.operationObserver = nullptr;
    ASSERT_TRUE(first.scriptEnded);
    EXPECT_FALSE(first.ctx.err.FatalError)
        << first.ctx.err.ErrorCode << " at " << first.ctx.err.ProgramLoc;
    EXPECT_EQ(first.Row(9), "     2 Items saved.");
    if (endsAfter) {
      second.Exit();
      EXPECT_FALSE(second.f.ctx.err.FatalError) << second.f.ctx.err.ErrorCode;
      ExpectSecondRunsSet(first.dir.path());
      const std::string kept = second.f.ctx.marks.earlierSetKeptIn;
      ASSERT_FALSE(kept.empty());
      ExpectFirstRunsSet(kept);
      EXPECT_EQ(ExitReport(second.f.ctx),
                "the report files that another run wrote meanwhile are in " + kept + "/");
    } else {
      EXPECT_TRUE(second.f.ctx.err.FatalError);
      EXPECT_EQ(second.f.ctx.err.ErrorCode, dos::kLockingConflict);
      EXPECT_EQ(second.f.ctx.err.ProgramLoc, ProgramLocation::kSaveRates);
      ASSERT_FALSE(second.f.ctx.marks.keptIn.empty());
      ExpectSecondRunsSet(second.f.ctx.marks.keptIn);
      ExpectFirstRunsSet(first.dir.path());
      EXPECT_NE(ExitReport(second.f.ctx).find("marked item is in " + second.f.ctx.marks.keptIn),
                std::string::npos)
          << ExitReport(second.f.ctx);
    }
    EXPECT_EQ(Temporaries(first.dir.path()), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(EndingInsideOrAfter, TwoRunsTest, ::testing::Bool());

TEST(TwoRunsOrderTest, ARunThatBeganEarlierKeepsTheSetWrittenSince) {
  // The second run starts first and is still in its visit when the first
  // run writes its set; the second run's set then takes the place, and the
  // first run's is in the state directory.
  Flow first;
  first.dir.Write("A.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(first.dir, "A.CAT");
  for (const std::string& name : kSet) first.dir.Write(name, "earlier " + name);
  SecondRun second(first.dir.path());
  second.StartAndMark();
  FirstRunKeys(first);
  first.Run();
  ASSERT_TRUE(first.scriptEnded);
  EXPECT_FALSE(first.ctx.err.FatalError);
  EXPECT_TRUE(first.ctx.marks.earlierSetKeptIn.empty()) << "the earlier set was there at its start";
  second.Exit();
  EXPECT_FALSE(second.f.ctx.err.FatalError);
  ExpectSecondRunsSet(first.dir.path());
  ASSERT_FALSE(second.f.ctx.marks.earlierSetKeptIn.empty());
  ExpectFirstRunsSet(second.f.ctx.marks.earlierSetKeptIn);
  // Without a state directory to keep it in, the set in place stays, and
  // this run's marks are reported lost.
  SecondRun third(first.dir.path());
  third.f.platform.stateDirectory.clear();
  third.StartAndMark();
  SecondRun fourth(first.dir.path());
  fourth.StartAndMark();
  fourth.Exit();
  ASSERT_FALSE(fourth.f.ctx.err.FatalError);
  third.Exit();
  EXPECT_EQ(third.f.ctx.err.ProgramLoc, ProgramLocation::kSaveMarks);
  EXPECT_EQ(third.f.ctx.err.ErrorCode, dos::kSharingConflict);
  EXPECT_EQ(ExitReport(third.f.ctx),
            "RIDEDIZU.DES: written by another run meanwhile, and not to be kept (no home "
            "directory) (program location 5); the marked item is lost (no home directory)");
  EXPECT_EQ(ReadFile(first.dir.PathOf("RIDEDIZU.DES")),
            ReadFile(fourth.f.ctx.platform.PathOf("RIDEDIZU.DES")));
  EXPECT_EQ(Temporaries(first.dir.path()), std::vector<std::string>{});
}

TEST(TwoRunsOrderTest, AStartUpDuringAnIndexWriteLeavesItsTemporaryFile) {
  // The index's temporary file is closed before its rename: a second run's
  // start-up there took it for a killed run's, and the rename failed
  // (location 4, "File not found").
  for (const char* step :
       {"create A.INX", "write A.INX", "commit A.INX", "rename A.INX", "syncdir A.INX"}) {
    SCOPED_TRACE(step);
    Flow first;
    first.dir.Write("A.CAT", test::TwoEntryCatalog());
    first.dir.SetTime("A.CAT", 1992, 3, 15);
    SecondRun second(first.dir.path());
    bool started = false;
    first.platform.operationObserver = [&](std::string_view what, std::string_view file) {
      if (started || std::string(what) + " " + std::string(file) != step) return;
      started = true;
      ASSERT_EQ(StartUp(second.f.ctx, second.f.options), StartupResult::kMainMenu);
    };
    first.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
    first.Run();
    ASSERT_TRUE(started);
    ASSERT_TRUE(first.scriptEnded);
    EXPECT_FALSE(first.ctx.err.FatalError)
        << first.ctx.err.ErrorCode << " at " << first.ctx.err.ProgramLoc;
    EXPECT_NE(first.Row(12).find("Index File Created:"), std::string::npos) << first.Row(12);
    EXPECT_EQ(first.dir.Read("A.INX").size(), 3u * 108);
    EXPECT_EQ(Temporaries(first.dir.path()), std::vector<std::string>{});
  }
}

TEST(DirectoryLockTest, AHolderKeepsStartUpsHandsOffAndCommitsWaitABoundedTime) {
  TempDir dir;
  dir.Write(".librix-a1B2c3", "being written");
  dir.Write("LIBRIX.CNF", "old");
  Platform holder(dir.path());
  ASSERT_EQ(holder.LockDirectory("LIBRIX.CNF"), dos::kOk);
  Platform other(dir.path());
  other.RemoveStaleTemporaries(kSet);
  EXPECT_TRUE(dir.Exists(".librix-a1B2c3"));
  other.lockPatience = std::chrono::milliseconds(30);
  const DosError err = other.ReplaceFile("LIBRIX.CNF", "new");
  EXPECT_EQ(err, dos::kLockingConflict);
  EXPECT_EQ(other.DescribeFailure(err).file, "LIBRIX.CNF");
  EXPECT_EQ(dir.Read("LIBRIX.CNF"), "old");
  // Nested: the holder's own writes go on under its lock.
  EXPECT_EQ(holder.ReplaceFile("LIBRIX.CNF", "holder's"), dos::kOk);
  holder.UnlockDirectory();
  EXPECT_EQ(other.ReplaceFile("LIBRIX.CNF", "new"), dos::kOk);
  EXPECT_EQ(dir.Read("LIBRIX.CNF"), "new");
  other.RemoveStaleTemporaries(kSet);
  EXPECT_FALSE(dir.Exists(".librix-a1B2c3"));
}

TEST(DirectoryLockTest, AStuckHolderSendsTheReportSetToTheStateDirectory) {
  // Another run takes the lock and stops (SIGSTOP) before this run's set
  // is written: the set goes where a directory that refuses it sends it.
  TempDir dir;
  dir.Write("A.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(dir, "A.CAT");
  for (const std::string& name : kSet) dir.Write(name, "earlier " + name);
  SecondRun run(dir.path());
  run.f.platform.lockPatience = std::chrono::milliseconds(20);
  run.StartAndMark();
  Platform holder(dir.path());
  ASSERT_EQ(holder.LockDirectory("LIBRIX.CNF"), dos::kOk);
  FinishMarkFiles(run.f.ctx, run.f.ctx.marks);
  holder.UnlockDirectory();
  EXPECT_TRUE(run.f.ctx.err.FatalError);
  EXPECT_EQ(run.f.ctx.err.ErrorCode, dos::kLockingConflict);
  EXPECT_EQ(run.f.ctx.err.ProgramLoc, ProgramLocation::kSaveMarks);
  for (const std::string& name : kSet) EXPECT_EQ(dir.Read(name), "earlier " + name);
  const std::string kept = run.f.ctx.marks.keptIn;
  ASSERT_FALSE(kept.empty());
  ExpectSecondRunsSet(kept);
  EXPECT_EQ(ExitReport(run.f.ctx),
            "RIDEDIZU.DES: another run of librix holds the directory and does not let go "
            "(program location 5); the marked item is in " +
                kept + "/");
  EXPECT_EQ(Temporaries(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace librix
