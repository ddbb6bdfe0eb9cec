// The real binary killed or signalled in the middle of its work, in a real
// terminal (tmux): whatever moment the end comes, every file it writes is the
// old one or a whole new one; SIGTERM and SIGHUP write out the marks.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "support/flow.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::TempDir;
using test::TmuxSession;

constexpr const char* kMenuHead = "[F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program";
const char* const kReportFiles[] = {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"};

// A catalog of `entries` entries, large enough that writing its index takes a while.
std::string BigCatalog(int entries) {
  std::string out = "Library catalog of a large forum\r\n\r\n";
  for (int i = 1; i <= entries; ++i) {
    const std::string n = std::to_string(i);
    std::string user = "[7" + n + ",1001]";
    user.resize(16, ' ');
    std::string file = "F" + n + ".ZIP/Bin";
    file.resize(16, ' ');
    out += user + "Lib:  1\r\n";
    out += file + "Bytes: 133248, Count: 3909, 26-Oct-91\r\n\r\n";
    out += "  Title   : File number " + n + "\r\n";
    out += "  Keywords: MODEM FILE" + n + "\r\n\r\n";
    out += "  Description of file " + n + ".\r\n\r\n";
  }
  return out;
}

bool HasTemporaryFile(const TempDir& dir, const std::string& target) {
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.path().filename().string().rfind("." + target + ".", 0) == 0) return true;
  }
  return false;
}

void KillAndWait(TmuxSession& s) {
  ASSERT_EQ(::kill(s.ProgramPid(), SIGKILL), 0);
  EXPECT_EQ(s.WaitForExit(), 128 + SIGKILL);
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

// SIGKILL at moments spread over the building and writing of an index: the
// index is then missing (the build had not finished) or the whole index a
// finished build writes; never a part of it.
TEST_F(KillTest, KilledWhileWritingAnIndex) {
  const std::string catalog = BigCatalog(20000);
  std::string whole;
  std::chrono::milliseconds buildTime{0};
  {
    TempDir work;
    work.Write("BIG.CAT", catalog);
    work.SetTime("BIG.CAT", 1992, 3, 15);
    TmuxSession s(work);
    ASSERT_TRUE(s.WaitForText(kMenuHead)) << s.ScreenText();
    const auto start = std::chrono::steady_clock::now();
    s.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(s.WaitUntil([&] { return work.Exists("BIG.INX") && !HasTemporaryFile(work, "BIG.INX"); }));
    buildTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    whole = work.Read("BIG.INX");
    KillAndWait(s);
  }
  ASSERT_EQ(whole.size(), 20001u * 108);

  int missing = 0;
  int complete = 0;
  int duringWrite = 0;  // kills that left the temporary file of the write behind
  const int steps = 12;
  for (int k = 0; k <= steps; ++k) {
    const auto delay = buildTime * k / steps;
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " ms");
    TempDir work;
    work.Write("BIG.CAT", catalog);
    work.SetTime("BIG.CAT", 1992, 3, 15);
    TmuxSession s(work);
    ASSERT_TRUE(s.WaitForText(kMenuHead)) << s.ScreenText();
    s.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
    std::this_thread::sleep_for(delay);
    KillAndWait(s);
    duringWrite += HasTemporaryFile(work, "BIG.INX");
    if (!work.Exists("BIG.INX")) {
      ++missing;
    } else {
      EXPECT_EQ(work.Read("BIG.INX"), whole) << "a torn index";
      ++complete;
    }
    EXPECT_EQ(work.Read("BIG.CAT"), catalog);
  }
  // Then kills aimed at the write itself: as soon as its temporary file shows.
  for (int k = 0; k < 5; ++k) {
    TempDir work;
    work.Write("BIG.CAT", catalog);
    work.SetTime("BIG.CAT", 1992, 3, 15);
    TmuxSession s(work);
    ASSERT_TRUE(s.WaitForText(kMenuHead)) << s.ScreenText();
    const int pid = s.ProgramPid();
    s.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!HasTemporaryFile(work, "BIG.INX") && !work.Exists("BIG.INX") &&
           std::chrono::steady_clock::now() < deadline) {
    }
    ::kill(pid, SIGKILL);
    EXPECT_EQ(s.WaitForExit(), 128 + SIGKILL);
    duringWrite += HasTemporaryFile(work, "BIG.INX");
    if (work.Exists("BIG.INX")) {
      EXPECT_EQ(work.Read("BIG.INX"), whole) << "a torn index";
      ++complete;
    } else {
      ++missing;
    }
  }
  RecordProperty("missing", missing);
  RecordProperty("complete", complete);
  RecordProperty("duringWrite", duringWrite);
}

// SIGKILL at moments spread over the end of a run with marks: the three
// report files are the earlier ones, all of them, or the new ones, all whole.
TEST_F(KillTest, KilledWhileWritingTheReportFiles) {
  const std::string catalog = BigCatalog(3);
  int old = 0;
  int fresh = 0;
  for (int delayMs = 0; delayMs <= 24; delayMs += 2) {
    SCOPED_TRACE("killed after " + std::to_string(delayMs) + " ms");
    TempDir work;
    work.Write("A.CAT", catalog);
    test::WriteTooLargeIndex(work, "A.CAT");
    for (const char* name : kReportFiles) work.Write(name, std::string("earlier ") + name);
    TmuxSession s(work);
    ASSERT_TRUE(s.WaitForText(kMenuHead)) << s.ScreenText();
    s.SendKeys({"Down", "Down", "Down", "Down", "Enter", "Enter"});
    ASSERT_TRUE(s.WaitForText("[F2]-Mark")) << s.ScreenText();
    s.SendKeys({"F2"});
    ASSERT_TRUE(s.WaitForText("*Marked*")) << s.ScreenText();
    s.SendKeys({"Enter", "F2"});
    ASSERT_TRUE(s.WaitForText("#    2")) << s.ScreenText();
    s.SendKeys({"F9"});
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    KillAndWait(s);
    int unchanged = 0;
    for (const char* name : kReportFiles) unchanged += work.Read(name) == std::string("earlier ") + name;
    if (unchanged == 3) {
      ++old;
      continue;
    }
    EXPECT_EQ(unchanged, 0) << "report files of two runs mixed";
    ++fresh;
    EXPECT_EQ(work.Read("RIDEDIZU.CUR").size(), 2u * 64);
    const std::string txt = work.Read("RIDEDIZU.TXT");
    EXPECT_NE(txt.find(" Total   2 "), std::string::npos);
    EXPECT_TRUE(txt.ends_with("\f\r\n"));
    EXPECT_TRUE(work.Read("RIDEDIZU.DES").ends_with("\f\r\n"));
  }
  RecordProperty("old", old);
  RecordProperty("new", fresh);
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
    ASSERT_TRUE(s.WaitForText(kMenuHead)) << s.ScreenText();
    // The index is built; then a keyword search marks two entries.
    s.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(s.WaitForText("to Continue")) << s.ScreenText();
    s.SendKeys({"Enter", "Down", "Enter"});
    ASSERT_TRUE(s.WaitForText("Keyword")) << s.ScreenText();
    s.SendText("modem");
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitForText("[F2]-Mark")) << s.ScreenText();
    s.SendKeys({"F2"});
    ASSERT_TRUE(s.WaitForText("*Marked*")) << s.ScreenText();
    s.SendKeys({"F3", "F2"});
    ASSERT_TRUE(s.WaitForText("#    2")) << s.ScreenText();
    ASSERT_EQ(::kill(s.ProgramPid(), signal), 0);
    EXPECT_EQ(s.WaitForExit(), 128 + signal);
    EXPECT_EQ(work.Read("RIDEDIZU.CUR").size(), 2u * 64);
    EXPECT_NE(work.Read("RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
    EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
    EXPECT_FALSE(HasTemporaryFile(work, "RIDEDIZU.DES"));
  }
}

}  // namespace
}  // namespace librix
