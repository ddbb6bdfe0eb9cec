// The real binary in terminals of the wrong size: too small at start-up,
// and resized again and again while it scans a large catalog.
#include <gtest/gtest.h>

#include <string>

#include "support/flow.h"
#include "support/test_catalogs.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::SessionOptions;
using test::TempDir;
using test::TmuxSession;

constexpr const char* kMenuHead = "[F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program";

// Keys typed while the terminal is too small are dropped: none of them acts
// once it is large enough. (Acted on, Down, Down, Enter would open Change
// Rates.)
TEST(TerminalSizeTest, TooSmallAtStartUpThenEnlarged) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{12, 3}, Size{79, 25}, Size{80, 23}, Size{40, 10}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    TempDir work;
    work.Write("A.CAT", test::NumberedCatalog(2));
    SessionOptions options;
    options.width = size.width;
    options.height = size.height;
    TmuxSession s(work, options);
    test::MirroredRun run(s, work);
    // The request to enlarge it, cut to the narrow terminal.
    ASSERT_TRUE(run.Start()) << s.ScreenText();
    EXPECT_EQ(s.Screen()[0].rfind("Please enl", 0), 0u) << s.ScreenText();
    // Down is three bytes (ESC [ B or ESC O B), Enter one.
    const int64_t before = s.ProgramBytesRead();
    ASSERT_GE(before, 0);
    s.SendKeys({"Down", "Down", "Enter"});
    ASSERT_TRUE(s.WaitUntil([&] { return s.ProgramBytesRead() >= before + 7; }))
        << s.ProgramBytesRead() - before;
    // The main menu as it was, the bar on Exit.
    ASSERT_TRUE(run.Resize(80, 25)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();  // the bar's item: Exit
    EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
    EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
  }
}

// A scan resized again and again, to sizes too small and large enough: the
// build goes on, and its result screen comes whole at the top-left corner.
TEST(TerminalSizeTest, ResizedAgainAndAgainDuringAScan) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::NumberedCatalog(20000));
  TmuxSession s(work);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  run.Send("Enter", keys::Enter);  // the first visit: the index build
  // The scan is running (or has just ended) once its screen shows.
  ASSERT_TRUE(s.WaitForText("Creating Index File For A.CAT")) << s.ScreenText();
  for (int i = 0; i < 20; ++i) {
    s.Resize(i % 2 == 0 ? 50 : 120, i % 3 == 0 ? 12 : 40);
  }
  s.Resize(80, 25);
  ASSERT_TRUE(run.WaitForExpected()) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("to Continue"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("View  All"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  EXPECT_EQ(work.Read("A.INX").size(), 20001u * 108);
}

TEST(TerminalSizeTest, EveryScreenSurvivesShrinkingAndComesBackWhole) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::NumberedCatalog(3));
  TmuxSession s(work);
  test::MirroredRun run(s, work);
  // Shrinks the terminal below 80 x 24 (the request to enlarge it shows),
  // enlarges it again: the same screen, cell for cell.
  auto survives = [&](const std::string& marker) {
    SCOPED_TRACE(marker);
    EXPECT_NE(s.ScreenText().find(marker), std::string::npos) << s.ScreenText();
    ASSERT_TRUE(run.Resize(60, 20)) << s.ScreenText();
    ASSERT_TRUE(run.Resize(80, 25)) << s.ScreenText();
  };
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  survives(kMenuHead);
  ASSERT_TRUE(run.Press("F1", keys::F1)) << s.ScreenText();
  survives("- To Quit");
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  survives("Current Baud Rate/Cost Table");
  ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  survives("Enter ID Letter for default");
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  survives("Creating Index File For A.CAT");
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  survives("SEARCH OPTIONS");
  ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  survives("Enter Search string for:");
  ASSERT_TRUE(run.Type("modem")) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  survives("[F3]-Continue Search");
  ASSERT_TRUE(run.Press("F2", keys::F2)) << s.ScreenText();
  survives("*Marked*");
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  survives("SEARCH OPTIONS");
  ASSERT_TRUE(run.Press("F9", keys::F9)) << s.ScreenText();
  survives("Print Options");
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  EXPECT_EQ(work.Read("RIDEDIZU.CUR").size(), 64u);
}

}  // namespace
}  // namespace librix
