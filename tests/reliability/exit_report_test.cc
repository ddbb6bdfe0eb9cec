// How a run ends, as a shell sees it: the exit status (1 after a DOS error
// report or a notice that ends the run, 0 after a normal end) and, once the
// terminal is given back, one line on standard error in the system's terms,
// saying where the marks went when they could not be saved.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "run/messages.h"
#include "support/flow.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::Flow;
using test::TempDir;
using test::TmuxSession;

TEST(ExitStatusTest, StatusAndLineForEachWayARunEnds) {
  struct Case {
    const char* what;
    std::function<void(Flow&)> setUp;
    int status;
    std::string line;
  };
  const Case cases[] = {
      {"a normal end", [](Flow&) {}, 0, ""},
      {"the rates cannot be saved",
       [](Flow& f) {
         f.dir.Write("LIBRIX.CNF", std::string(120, 'x'));
         std::filesystem::permissions(f.dir.PathOf("LIBRIX.CNF"),
                                      std::filesystem::perms::owner_read);
       },
       1, "LIBRIX.CNF: Read-only file (no write permission) (program location 99)"},
      {"an injected refusal after the listing",
       [](Flow& f) {
         f.platform.faults = {2, dos::kAccessDenied};
       },
       1, "A.CAT: Permission denied (program location 3)"},
      {"an index that is a directory",
       [](Flow& f) { std::filesystem::create_directory(f.dir.PathOf("A.INX")); }, 1,
       "A.INX: Is a directory (program location 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Flow f;
    f.dir.Write("A.CAT", test::TwoEntryCatalog());
    c.setUp(f);
    for (int i = 0; i < 4; ++i) f.term.Press(keys::Esc);
    f.Run();
    ASSERT_FALSE(f.scriptEnded);
    EXPECT_EQ(f.status, c.status);
    EXPECT_EQ(ExitReport(f.ctx), c.line);
  }
}

// The catalog name: it would retitle the window, clear the screen
// and turn the text red.
const std::string kHostileName = "X\x1B]2;owned\x07\x1B[2J\x1B[31m.CAT";
const std::string kReplacement = "\xEF\xBF\xBD";

// The line names the file that failed as the directory has it, but a
// terminal is given only what it shows: controls as "?", bytes that are not
// UTF-8 as U+FFFD, every valid character as it is.
TEST(ExitStatusTest, TheLineShowsTheNameOfTheFailingFileSafely) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {kHostileName, "X?]2;owned??[2J?[31m.CAT"},
      {"CAF\xC3\x89.CAT", "CAF\xC3\x89.CAT"},          // CAFÉ in UTF-8
      {"CAF\xC9.CAT", "CAF" + kReplacement + ".CAT"},  // CAFÉ in Latin-1
      {"A\xC2\x9B"
       "31m\xC2\x9D"
       "0;x.CAT",
       "A?31m?0;x.CAT"},  // C1 CSI and OSC
  };
  for (const auto& [name, shown] : names) {
    SCOPED_TRACE(testing::PrintToString(name));
    Flow f;
    f.dir.Write(name, test::TwoEntryCatalog());
    test::WriteWildIndex(f.dir, name);
    for (int i = 0; i < 4; ++i) f.term.Press(keys::Down);
    f.term.Press({keys::Enter, keys::Enter, keys::Enter});  // the catalog, View All, the report
    f.Run();
    ASSERT_FALSE(f.scriptEnded);
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(ExitReport(f.ctx), shown + ": Unexpected end of file (program location 8)");
  }
}

class ExitReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

// The real program: a directory named RIDEDIZU.TXT is in the way of the
// report files. The report and its pause come as always; then the shell gets
// status 1 and the line, which names the directory the marks went to.
TEST_F(ExitReportTest, MarksThatCannotBeSavedHereAreKeptAndTheLineSaysWhere) {
  TempDir work;
  TempDir state;
  work.Write("A.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(work, "A.CAT");
  std::filesystem::create_directory(work.PathOf("RIDEDIZU.TXT"));
  test::SessionOptions options;
  options.env["XDG_STATE_HOME"] = state.path();
  TmuxSession s(work, options);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  // The only catalog is item 5.
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("SEARCH OPTIONS"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("AUTOSIG Version 6.8b"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
  ASSERT_TRUE(run.Press("F9", keys::F9)) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("[Program Loc  5]  DOS error: Access denied"), std::string::npos)
      << s.ScreenText();
  s.SendKeys({"Enter"});
  EXPECT_EQ(s.WaitForExit(), 1);
  std::vector<std::filesystem::path> kept;
  for (const auto& e : std::filesystem::directory_iterator(state.path() + "/librix")) {
    kept.push_back(e.path());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(s.StandardError(),
            "librix: RIDEDIZU.TXT: Is a directory (program location 5); the "
            "marked item is in " +
                kept[0].string() + "/\n");
  EXPECT_EQ(std::filesystem::file_size(kept[0] / "RIDEDIZU.CUR"), 64u);
  EXPECT_TRUE(std::filesystem::exists(kept[0] / "RIDEDIZU.DES"));
  EXPECT_TRUE(std::filesystem::is_empty(work.PathOf("RIDEDIZU.TXT")));
  EXPECT_FALSE(work.Exists("RIDEDIZU.CUR"));
  EXPECT_FALSE(work.Exists("RIDEDIZU.DES"));
}

// The run, in the real program with its standard error captured:
// the report on the screen, then the line with the name made safe.
TEST_F(ExitReportTest, TheNameOnStandardErrorCannotTakeOverTheTerminal) {
  TempDir work;
  work.Write(kHostileName, test::TwoEntryCatalog());
  test::WriteWildIndex(work, kHostileName);
  TmuxSession s(work);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  for (int i = 1; i <= 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();  // View All
  ASSERT_NE(s.ScreenText().find("[Program Loc  8]  DOS error: Input past end"), std::string::npos)
      << s.ScreenText();
  s.SendKeys({"Enter"});
  EXPECT_EQ(s.WaitForExit(), 1);
  EXPECT_EQ(s.StandardError(),
            "librix: X?]2;owned??[2J?[31m.CAT: Unexpected end of file (program location 8)\n");
}

// librix's other lines on standard error: the command line's complaint.
TEST(ExitStatusTest, TheCommandLinesComplaintShowsTheArgumentSafely) {
  TempDir dir;
  const std::string errFile = dir.PathOf("stderr.out");
  const std::string command = "'" LIBRIX_BINARY
                              "' \"$(printf 'N\\033]2;owned\\007\\302\\233x')\" 2>'" +
                              errFile + "' </dev/null >/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  const std::string err = dir.Read("stderr.out");
  EXPECT_NE(err.find("N?]2;owned??x"), std::string::npos) << err;
  for (char c : err) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << testing::PrintToString(err);
  }
  EXPECT_EQ(err.find("\xC2\x9B"), std::string::npos) << testing::PrintToString(err);
}

TEST_F(ExitReportTest, NoCatalogsEndsWithStatus1) {
  TempDir work;
  TmuxSession s(work);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  ASSERT_NE(s.ScreenText().find("No *.CAT files on this directory"), std::string::npos)
      << s.ScreenText();
  s.SendKeys({"Enter"});
  EXPECT_EQ(s.WaitForExit(), 1);
  EXPECT_EQ(s.StandardError(), "librix: no catalogs (*.CAT) in this directory\n");
}

}  // namespace
}  // namespace librix
