// What users of other full-screen programs expect of the real binary in
// tmux: Ctrl-Z suspends, Ctrl-L repaints, a larger window shows the screen
// in its middle, the installed help file is found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/flow.h"
#include "support/test_catalogs.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::SessionOptions;
using test::TempDir;
using test::TmuxSession;

// Writes to the pane's terminal behind the program's back, as another
// program (or a stray message) would.
void Scribble(TmuxSession& s, const std::string& bytes) {
  const std::string tty = s.PaneFormat("#{pane_tty}");
  const int fd = ::open(tty.c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(fd, 0) << tty;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

constexpr const char* kClearAndScribble = "\x1b[2J\x1b[5;10HSCRIBBLED\x1b[20;1Hmore";

// Stopped, the terminal is as the end of the run leaves it: the cursor
// shown on the line of row 24, the keypad off, the window title of before.
// Continued, the whole screen is drawn again, though the terminal was
// cleared and written on meanwhile, and the run goes on where it was.
TEST(SuspendTest, StopsRestoredAndComesBackWhole) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  for (const bool bySignal : {false, true}) {
    SCOPED_TRACE(bySignal ? "SIGTSTP" : "Ctrl-Z");
    TempDir work;
    work.Write("A.CAT", test::TwoEntryCatalog());
    TmuxSession s(work);
    test::MirroredRun run(s, work);
    ASSERT_TRUE(run.Start()) << s.ScreenText();
    const std::string ownTitle = s.PaneFormat("#{host}");
    ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();  // the bar on Instructions
    if (bySignal) {
      ASSERT_EQ(::kill(s.ProgramPid(), SIGTSTP), 0);
    } else {
      s.SendKeys({"C-z"});
    }
    ASSERT_TRUE(s.WaitUntilStopped()) << s.ScreenText();
    EXPECT_TRUE(s.WaitForPaneFormat(
        "#{cursor_flag} #{keypad_cursor_flag} #{cursor_y} #{pane_title}", "1 0 23 " + ownTitle));
    Scribble(s, kClearAndScribble);
    ASSERT_EQ(::kill(s.ProgramPid(), SIGCONT), 0);
    ASSERT_TRUE(run.WaitForExpected()) << s.ScreenText();
    EXPECT_TRUE(s.WaitForPaneFormat("#{cursor_flag} #{keypad_cursor_flag}", "0 1"));
    // It waits where it was: Enter takes the item under the bar.
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find("- To Quit"), std::string::npos) << s.ScreenText();
    ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
    EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
    EXPECT_EQ(s.StandardError(), "");
  }
}

// Under a job-control shell Ctrl-Z stops the job as it stops any other,
// the shell says so, and `fg` brings the whole screen back.
TEST(SuspendTest, JobControlShellAndFg) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::TwoEntryCatalog());
  SessionOptions options;
  options.binary = "/bin/bash";
  // Its prompt goes to standard error, which the session keeps in a file.
  options.args = {"--norc", "--noprofile", "-c",
                  "exec 2>&1; export PS1='$ '; exec bash --norc --noprofile -i"};
  TmuxSession s(work, options);
  ASSERT_TRUE(s.WaitForScreen({"$"})) << s.ScreenText();
  s.SendText(LIBRIX_BINARY);
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"A"}))) << s.ScreenText();
  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitUntil([&] {
    const std::vector<std::string> pane = test::Normalised(s.Screen());
    return pane.size() >= 2 && pane[pane.size() - 2].rfind("[1]+  Stopped", 0) == 0 &&
           pane.back() == "$";
  })) << s.ScreenText();
  s.SendText("fg");
  s.SendKeys({"Enter"});
  ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"A"}))) << s.ScreenText();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitUntil([&] {
    return test::Normalised(s.Screen()).back() == "$" &&
           s.ScreenText().find("There are no 'Marked' items saved.") != std::string::npos;
  })) << s.ScreenText();
  EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
}

// Stopped from outside (SIGSTOP, as a debugger or `kill -STOP` does), the
// terminal cannot be given back first; continued, the whole screen is drawn
// again all the same.
TEST(SuspendTest, StoppedFromOutsideComesBackWhole) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::TwoEntryCatalog());
  TmuxSession s(work);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  ASSERT_TRUE(run.Press("F1", keys::F1)) << s.ScreenText();
  ASSERT_EQ(::kill(s.ProgramPid(), SIGSTOP), 0);
  ASSERT_TRUE(s.WaitUntilStopped()) << s.ScreenText();
  Scribble(s, kClearAndScribble);
  ASSERT_EQ(::kill(s.ProgramPid(), SIGCONT), 0);
  ASSERT_TRUE(run.WaitForExpected()) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
}

// Ctrl-Z while an index build runs: it stops there, and continued it ends
// the build as it would have.
TEST(SuspendTest, DuringAnIndexBuild) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::NumberedCatalog(30000));
  TmuxSession s(work);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  run.Send("Enter", keys::Enter);
  ASSERT_TRUE(s.WaitForText("Creating Index File For A.CAT")) << s.ScreenText();
  s.SendKeys({"C-z"});
  ASSERT_TRUE(s.WaitUntilStopped()) << s.ScreenText();
  Scribble(s, kClearAndScribble);
  ASSERT_EQ(::kill(s.ProgramPid(), SIGCONT), 0);
  ASSERT_TRUE(run.WaitForExpected()) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("to Continue"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  EXPECT_EQ(work.Read("A.INX").size(), 30001u * 108);
}

// Ctrl-L clears the terminal and draws every cell again: what was written
// over the screen goes. It is no key: the page it is pressed on stays.
TEST(RepaintTest, CtrlLDrawsTheWholeScreenAgain) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::TwoEntryCatalog());
  TmuxSession s(work);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  ASSERT_TRUE(run.Press("F1", keys::F1)) << s.ScreenText();
  Scribble(s, kClearAndScribble);
  ASSERT_TRUE(s.WaitForText("SCRIBBLED")) << s.ScreenText();
  s.SendKeys({"C-l"});
  ASSERT_TRUE(run.WaitForExpected()) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
}

// A terminal keeps what lay beyond a narrower width and shows it again when
// it widens; a resize repaints the whole screen, so nothing of an earlier
// screen survives (in the border of the centred screen either), and Ctrl-L
// after it finds nothing to mend.
TEST(RepaintTest, NoLeftoverAfterResizes) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  struct Size {
    int width, height;
  };
  const std::vector<std::vector<Size>> sequences = {
      {{100, 30}, {80, 24}, {70, 24}, {100, 30}},
      {{160, 30}, {70, 24}, {100, 30}},
  };
  // Terminal types clear in different ways: under tmux's own, curses leaves
  // the cells it believes blank alone.
  for (const char* term : {"tmux-256color", "xterm-256color"})
    for (const std::vector<Size>& sizes : sequences) {
      SCOPED_TRACE(std::string(term) + " from " + std::to_string(sizes[0].width) + " x " +
                   std::to_string(sizes[0].height));
      TempDir work;
      work.Write("A.CAT", test::TwoEntryCatalog());
      SessionOptions options;
      options.term = term;
      options.width = sizes[0].width;
      options.height = sizes[0].height;
      TmuxSession s(work, options);
      test::MirroredRun run(s, work);
      ASSERT_TRUE(run.Start()) << s.ScreenText();
      ASSERT_TRUE(run.Press("F1", keys::F1)) << s.ScreenText();
      for (size_t i = 1; i < sizes.size(); ++i) {
        ASSERT_TRUE(run.Resize(sizes[i].width, sizes[i].height)) << s.ScreenText();
      }
      s.SendKeys({"C-l"});
      ASSERT_TRUE(run.WaitForExpected()) << s.ScreenText();
      ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
      ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
      EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
    }
}

// At 160 x 50 the screen lies in the middle (12 lines above it, 40 columns
// to its left); back at 80 x 25 it fills the terminal; the end leaves the
// cursor below the screen's row 24 wherever the screen lies.
TEST(CentredScreenTest, LargeWindowAndBack) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::TwoEntryCatalog());
  SessionOptions options;
  options.width = 160;
  options.height = 50;
  TmuxSession s(work, options);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  EXPECT_EQ(s.Screen()[12], std::string(40 + 32, ' ') + "LIBRIX v 1.11");
  ASSERT_TRUE(run.Press("F1", keys::F1)) << s.ScreenText();
  ASSERT_TRUE(run.Resize(80, 25)) << s.ScreenText();
  EXPECT_EQ(s.Screen()[0], std::string(32, ' ') + "LIBRIX v 1.11");
  ASSERT_TRUE(run.Resize(160, 50)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  EXPECT_TRUE(s.WaitForPaneFormat("#{cursor_flag} #{cursor_y}", "1 35"));
}

// The help file: LIBRIX.HLP of the catalog directory; without it the copy
// installed with the program (share/doc/librix beside the program's bin
// directory); without either the built-in page.
TEST(InstalledHelpTest, FoundBesideTheProgram) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir tree;
  std::filesystem::create_directories(tree.PathOf("usr/bin"));
  std::filesystem::create_directories(tree.PathOf("usr/share/doc/librix"));
  std::filesystem::copy_file(LIBRIX_BINARY, tree.PathOf("usr/bin/librix"));
  // Started through a link, as /usr/local/bin links often are: the program
  // file counts, not the link.
  std::filesystem::create_directories(tree.PathOf("elsewhere"));
  std::filesystem::create_symlink(tree.PathOf("usr/bin/librix"), tree.PathOf("elsewhere/librix"));
  tree.Write("usr/share/doc/librix/LIBRIX.HLP", "  The installed help\r\n");
  struct Case {
    const char* name;
    bool installed;
    bool local;
    const char* firstLine;  // line 2 of the page, from column 5
  };
  for (const Case& c :
       {Case{"installed", true, false, "  The installed help"},
        Case{"local first", true, true, "  The local help"}, Case{"built-in", false, false, " "}}) {
    SCOPED_TRACE(c.name);
    if (!c.installed) std::filesystem::remove(tree.PathOf("usr/share/doc/librix/LIBRIX.HLP"));
    TempDir work;
    work.Write("A.CAT", test::TwoEntryCatalog());
    if (c.local) work.Write("LIBRIX.HLP", "  The local help\r\n");
    SessionOptions options;
    options.binary = tree.PathOf("elsewhere/librix");
    TmuxSession s(work, options);
    ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"A"}))) << s.ScreenText();
    s.SendKeys({"F1"});
    const std::string expected =
        c.installed || c.local
            ? std::string("    ") + c.firstLine
            : "         The catalog files to be viewed must be in the long description fromat";
    const size_t line = c.installed || c.local ? 1 : 2;
    EXPECT_TRUE(s.WaitUntil([&] {
      const std::vector<std::string> page = s.Screen();
      return page.size() == 25 && page[line] == expected &&
             page[24].find("to Continue") != std::string::npos;
    })) << s.ScreenText();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"A"}))) << s.ScreenText();
    s.SendKeys({"Escape"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  }
}

}  // namespace
}  // namespace librix

namespace librix {
namespace {

// The window title names the directory shown; what of its name could end
// or garble the title's sequence (control characters, bytes that are no
// UTF-8, C1 controls) is shown as "?".
TEST(WindowTitleTest, NamesTheDirectoryShown) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir cwd;
  const std::string name = "cats\x1b]2;x\x07-\xff-\xc2\x9c-\xc3\xa9";
  const std::string dir = cwd.PathOf(name);
  std::filesystem::create_directory(dir);
  cwd.Write(name + "/A.CAT", test::TwoEntryCatalog());
  SessionOptions options;
  options.args = {name};
  TmuxSession s(cwd, options);
  ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"A"}))) << s.ScreenText();
  const std::string shown =
      std::filesystem::canonical(cwd.path()).string() + "/cats?]2;x?-?-?-\xc3\xa9";
  EXPECT_TRUE(s.WaitForPaneFormat("#{pane_title}", "LIBRIX v 1.11 - " + shown))
      << s.PaneFormat("#{pane_title}");
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
}

}  // namespace
}  // namespace librix
