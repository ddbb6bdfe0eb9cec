// The real binary in terminals of the wrong size: too small at start-up,
// and resized again and again while it scans a large catalog.
#include <gtest/gtest.h>

#include <string>

#include "support/flow.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::SessionOptions;
using test::TempDir;
using test::TmuxSession;

constexpr const char* kMenuHead = "[F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program";

std::string BigCatalog(int entries) {
  std::string out = "Library catalog\r\n\r\n";
  for (int i = 1; i <= entries; ++i) {
    std::string user = "[7" + std::to_string(i) + ",1001]";
    user.resize(16, ' ');
    out += user + "Lib:  1\r\n";
    out += "F" + std::to_string(i) + ".ZIP/Bin  Bytes: 133248, Count: 3909, 26-Oct-91\r\n\r\n";
    out += "  Title   : File number " + std::to_string(i) + "\r\n  Keywords: MODEM\r\n\r\n";
  }
  return out;
}

TEST(TerminalSizeTest, TooSmallAtStartUpThenEnlarged) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  struct Size {
    int width, height;
  };
  for (const Size size : {Size{12, 3}, Size{79, 25}, Size{80, 24}, Size{40, 10}}) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    TempDir work;
    work.Write("A.CAT", BigCatalog(2));
    SessionOptions options;
    options.width = size.width;
    options.height = size.height;
    TmuxSession s(work, options);
    // The request may be cut to the narrow terminal; its start shows.
    ASSERT_TRUE(s.WaitUntil([&] {
      const std::string text = s.ScreenText();
      return text.find("Please") != std::string::npos || text.find("enlarge") != std::string::npos;
    })) << s.ScreenText();
    // Keys typed meanwhile do no harm.
    s.SendKeys({"Down", "Enter", "Escape"});
    s.Resize(80, 25);
    ASSERT_TRUE(s.WaitForText(kMenuHead)) << s.ScreenText();
    s.SendKeys({"Escape"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
    EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
  }
}

TEST(TerminalSizeTest, ResizedAgainAndAgainDuringAScan) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", BigCatalog(20000));
  TmuxSession s(work);
  ASSERT_TRUE(s.WaitForText(kMenuHead)) << s.ScreenText();
  s.SendKeys({"Down", "Down", "Down", "Down", "Enter"});
  for (int i = 0; i < 20; ++i) {
    s.Resize(i % 2 == 0 ? 50 : 120, i % 3 == 0 ? 12 : 40);
  }
  s.Resize(80, 25);
  // The build ends with its result screen, the grid whole at the top-left.
  ASSERT_TRUE(s.WaitForText("to Continue")) << s.ScreenText();
  EXPECT_NE(s.Screen()[0].find("LIBRIX v 1.11"), std::string::npos) << s.ScreenText();
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForText("View  All")) << s.ScreenText();
  s.SendKeys({"Escape", "Escape"});
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  EXPECT_EQ(work.Read("A.INX").size() % 108, 0u);
}

TEST(TerminalSizeTest, EveryScreenSurvivesShrinkingAndComesBackWhole) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", BigCatalog(3));
  TmuxSession s(work);
  // Waits for the screen's own text, shrinks the terminal below 80 x 25 (the
  // request to enlarge it shows), enlarges it again: the same screen, cell
  // for cell.
  auto survives = [&](const std::string& marker) {
    SCOPED_TRACE(marker);
    ASSERT_TRUE(s.WaitForText(marker)) << s.ScreenText();
    const std::string before = s.ScreenText();
    s.Resize(60, 20);
    ASSERT_TRUE(s.WaitForText("enlarge")) << s.ScreenText();
    s.Resize(80, 25);
    ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == before; })) << "before:\n"
                                                                       << before << "\nafter:\n"
                                                                       << s.ScreenText();
  };
  survives(kMenuHead);
  s.SendKeys({"F1"});
  survives("- To Quit");
  s.SendKeys({"Escape", "Down", "Down", "Enter"});
  survives("Current Baud Rate/Cost Table");
  s.SendKeys({"Down", "Enter"});
  survives("Enter ID Letter for default");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.ScreenText().find("Enter ID Letter") == std::string::npos;
  })) << s.ScreenText();
  s.SendKeys({"Escape", "Down", "Down", "Down", "Down", "Enter"});
  survives("Creating Index File For A.CAT");
  s.SendKeys({"Enter"});
  survives("SEARCH OPTIONS");
  s.SendKeys({"Down", "Enter"});
  survives("Enter Search string for:");
  s.SendText("modem");
  s.SendKeys({"Enter"});
  survives("[F3]-Continue Search");
  s.SendKeys({"F2"});
  survives("*Marked*");
  s.SendKeys({"Escape"});
  survives("SEARCH OPTIONS");
  s.SendKeys({"F9"});
  survives("Print Options");
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  EXPECT_EQ(work.Read("RIDEDIZU.CUR").size(), 64u);
}

}  // namespace
}  // namespace librix
