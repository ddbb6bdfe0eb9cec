// The real binary in a real terminal (tmux): what a person sees and types.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/cp437.h"
#include "support/flow.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::SessionOptions;
using test::TempDir;
using test::TmuxSession;

constexpr const char* kMenuHead = "[F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program";
constexpr const char* kNothingSaved = " There are no 'Marked' items saved.";

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    dir.Write("IBMCOM.CAT", test::CrLf({"[70000,1001]    Lib:  1"}));
    dir.Write("UTILS.CAT", test::CrLf({"[70000,1002]    Lib:  2"}));
  }

  // The row (1-based) and text of the menu item under the bar.
  static std::string Bar(TmuxSession& s) {
    std::string found;
    const std::vector<std::string> lines = s.ScreenWithEscapes();
    for (size_t r = 9; r < lines.size() && r < 15; ++r) {
      const std::string text = test::TextOnBackground(lines[r], 7);
      // tmux drops the blanks at the end of a line.
      if (!text.empty())
        found += std::to_string(r + 1) + ":" + text.substr(0, text.find_last_not_of(' ') + 1);
    }
    return found;
  }

  static bool WaitForBar(TmuxSession& s, const std::string& expected) {
    return s.WaitUntil([&] { return Bar(s) == expected; });
  }

  TempDir dir;
};

TEST_F(TerminalTest, MainMenuThenEscLeavesTheLastScreen) {
  TmuxSession s(dir);
  std::string rule = "   ";
  for (int i = 0; i < 74; ++i) rule += "\u2500";
  const std::vector<std::string> head = {
      "                                LIBRIX v 1.11",
      "             [F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program",
      "",
      "    The first three options perform the function that their names indicate.",
      "    Change Rates allows you to change rates for estimating download cost.",
      "",
      "                  Select Catalog using   \u2191\u2193\u2190\u2192   then [ENTER]",
      rule,
  };
  std::vector<std::string> expected = test::MainMenuScreen({"IBMCOM", "UTILS"});
  ASSERT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + 8), head);
  ASSERT_TRUE(s.WaitForScreen(expected)) << s.ScreenText();
  EXPECT_EQ(s.PaneFormat("#{alternate_on}"), "0");

  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0);
  // The last screen stays as the program left it.
  expected = head;
  expected.push_back("    " + std::string(kNothingSaved));
  EXPECT_TRUE(s.WaitForScreen(expected)) << s.ScreenText();
  EXPECT_TRUE(
      s.WaitForPaneFormat("#{alternate_on} #{cursor_flag} #{cursor_y} #{cursor_x}", "0 1 23 0"))
      << "normal screen, cursor shown on the line of row 24";
  EXPECT_EQ(dir.Read("LIBRIX.CNF").size(), 120u);
  EXPECT_EQ(s.StandardError(), "");
}

TEST_F(TerminalTest, ArrowsAndFunctionKeysMoveTheBar) {
  // Each key, then the whole screen it leads to: the text, and the bar.
  TmuxSession s(dir);
  test::MirroredRun run(s, dir);
  auto press = [&](const char* name, KeyCode key, const std::string& bar) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(run.Press(name, key)) << s.ScreenText();
    EXPECT_TRUE(WaitForBar(s, bar)) << Bar(s);
  };
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  EXPECT_TRUE(WaitForBar(s, "10:    Exit"));
  press("Down", keys::Down, "11:Instructions");
  press("Up", keys::Up, "10:    Exit");
  press("Right", keys::Right, "10:  UTILS");  // the second column holds the second catalog
  press("Left", keys::Left, "10:    Exit");
  press("Down", keys::Down, "11:Instructions");
  press("F8", keys::F8, "10:    Exit");  // the menu again, the bar back on Exit
  press("Down", keys::Down, "11:Instructions");
  press("Down", keys::Down, "12:Change Rates");
  press("Down", keys::Down, "13:  ........");
  press("Enter", keys::Enter, "10:    Exit");  // the separator: only a repaint
  ASSERT_TRUE(run.Press("F9", keys::F9)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find(kNothingSaved), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0);
}

TEST_F(TerminalTest, KeySequencesOutsideTheTerminfoEntry) {
  // tmux sends ESC [ 1 ~ for Home, which xterm-256color describes otherwise;
  // a sequence nobody knows must not act as Esc followed by letters.
  TmuxSession s(dir);
  test::MirroredRun run(s, dir);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  EXPECT_TRUE(WaitForBar(s, "11:Instructions")) << Bar(s);
  s.SendText("\x1b[99~");  // no key: the screen stays
  ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  EXPECT_TRUE(WaitForBar(s, "12:Change Rates")) << Bar(s);
  ASSERT_TRUE(run.Press("Up", keys::Up)) << s.ScreenText();
  EXPECT_TRUE(WaitForBar(s, "11:Instructions")) << Bar(s);
  // Home runs the item under the bar: the instructions.
  ASSERT_TRUE(run.Press("Home", keys::Home)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("- To Quit"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_TRUE(WaitForBar(s, "10:    Exit")) << Bar(s);
  ASSERT_TRUE(run.Press("Right", keys::Right)) << s.ScreenText();
  EXPECT_TRUE(WaitForBar(s, "10:  UTILS")) << Bar(s);
  // End runs UTILS: its first visit builds the index.
  ASSERT_TRUE(run.Press("End", keys::End)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("Creating Index File For UTILS.CAT"), std::string::npos);
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("SEARCH OPTIONS"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();  // the main menu, bar on Exit
  EXPECT_TRUE(WaitForBar(s, "10:    Exit")) << Bar(s);
  EXPECT_EQ(test::Normalised(s.Screen()), test::MainMenuScreen({"IBMCOM", "\u221a UTILS"}));
}

// Keypad keys, Alt with a digit and the PC's other extended keys, as tmux
// sends them under the terminal types it is run with: ESC O and ESC [
// sequences are the keys they stand for even where the terminfo entry lacks
// them, and ESC with a character is Alt with that key.
TEST(TerminalKeysTest, KeypadAltAndExtendedKeysUnderEveryTerminalType) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  for (const char* term :
       {"tmux-256color", "tmux", "screen", "screen-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TempDir work;
    work.Write("A.CAT", test::TwoEntryCatalog());
    test::WriteTooLargeIndex(work, "A.CAT");  // searched line by line, no index build
    SessionOptions options;
    options.term = term;
    TmuxSession s(work, options);
    test::MirroredRun run(s, work);
    ASSERT_TRUE(run.Start()) << s.ScreenText();
    // On a menu, each runs the item under the bar: the instructions, not the
    // end of the run.
    struct Extended {
      const char* name;
      KeyCode key;
    };
    for (const Extended key :
         {Extended{"M-1", -120}, Extended{"M-0", -129}, Extended{"F11", keys::F11},
          Extended{"F12", keys::F12}, Extended{"BTab", keys::ShiftTab}, Extended{"M-;", -39},
          Extended{"C-Left", -115}, Extended{"S-F1", -84}}) {
      SCOPED_TRACE(key.name);
      ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
      ASSERT_TRUE(run.Press(key.name, key.key)) << s.ScreenText();
      EXPECT_NE(s.ScreenText().find("- To Quit"), std::string::npos) << s.ScreenText();
      ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
    }
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
    ASSERT_TRUE(run.Press("KPEnter", keys::Enter)) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find("SEARCH OPTIONS"), std::string::npos) << s.ScreenText();
    // The search for library 12, typed on the keypad; in the field, Alt+1
    // and F11 do nothing and keypad Enter ends it.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
    ASSERT_TRUE(run.Press("KPEnter", keys::Enter)) << s.ScreenText();
    ASSERT_TRUE(run.Press("KP1", '1')) << s.ScreenText();
    ASSERT_TRUE(run.Press("M-1", -120)) << s.ScreenText();
    ASSERT_TRUE(run.Press("F11", keys::F11)) << s.ScreenText();
    ASSERT_TRUE(run.Press("KP2", '2')) << s.ScreenText();
    ASSERT_TRUE(run.Press("KPEnter", keys::Enter)) << s.ScreenText();
    EXPECT_NE(s.ScreenText().find("ZMOD30.EXE"), std::string::npos) << s.ScreenText();
    s.SendKeys({"F9"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
  }
}

// An 80 x 24 terminal (most terminal windows open so): rows 2 to 25 of the
// same screens, the title in the window title while it lasts, the counters
// of a scan on the first line; 25 rows show the whole grid again.
TEST(CompactLayoutEndToEndTest, EightyByTwentyFour) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir work;
  work.Write("A.CAT", test::TwoEntryCatalog());
  SessionOptions options;
  options.height = 24;
  TmuxSession s(work, options);
  test::MirroredRun run(s, work);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  std::vector<std::string> menu = test::MainMenuScreen({"A"});
  menu.erase(menu.begin());
  EXPECT_EQ(test::Normalised(s.Screen()), menu);
  const std::string ownTitle = s.PaneFormat("#{host}");
  auto titleIs = [&](const std::string& title) {
    return s.WaitForPaneFormat("#{pane_title}", title);
  };
  // The window title says which directory is shown.
  const std::string title = "LIBRIX v 1.11 - " + std::filesystem::canonical(work.path()).string();
  EXPECT_TRUE(titleIs(title)) << s.PaneFormat("#{pane_title}");
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();  // the index build
  EXPECT_EQ(s.Screen()[0],
            " Lib:   12   Item    2                                              Rec      17");
  EXPECT_EQ(s.Screen()[8], "                       Creating Index File For A.CAT");
  ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();  // SEARCH OPTIONS
  ASSERT_TRUE(run.Resize(80, 25)) << s.ScreenText();
  EXPECT_EQ(s.Screen()[0], "                                LIBRIX v 1.11");
  EXPECT_TRUE(titleIs(title)) << s.PaneFormat("#{pane_title}");
  ASSERT_TRUE(run.Resize(80, 24)) << s.ScreenText();
  EXPECT_TRUE(titleIs(title)) << s.PaneFormat("#{pane_title}");
  ASSERT_TRUE(run.Press("F9", keys::F9)) << s.ScreenText();  // the end: the last screen stays
  EXPECT_EQ(s.WaitForExit(), 0);
  EXPECT_TRUE(s.WaitForPaneFormat("#{pane_title} #{cursor_flag} #{cursor_y}", ownTitle + " 1 22"))
      << "the title of before back, the cursor on the line of row 24";
  EXPECT_EQ(s.StandardError(), "");
}

TEST_F(TerminalTest, FileBytesNeverReachTheTerminalRaw) {
  // An ESC with a clear-screen sequence and bytes that are no UTF-8 in a name:
  // what CP437 cannot show of a name becomes "?".
  dir.Write("A\x1b[2J\x1b[HZ.CAT", "x\r\n");
  dir.Write("\x82T\xC9.CAT", "x\r\n");
  TmuxSession s(dir);
  test::MirroredRun run(s, dir);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  const std::vector<std::string> screen = s.Screen();
  EXPECT_NE(screen[13].find("A?[2J?[HZ"), std::string::npos) << s.ScreenText();
  EXPECT_NE(screen[9].find("IBMCOM"), std::string::npos) << s.ScreenText();
  EXPECT_NE(screen[10].find("UTILS"), std::string::npos) << s.ScreenText();
  EXPECT_NE(screen[11].find("?T?"), std::string::npos) << s.ScreenText();
  EXPECT_NE(screen[0].find("LIBRIX v 1.11"), std::string::npos) << s.ScreenText();
  EXPECT_NE(screen[1].find(kMenuHead), std::string::npos) << s.ScreenText();
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0);
}

TEST_F(TerminalTest, PlainAsciiOutsideUtf8Locales) {
  SessionOptions options;
  options.lang = "C";
  TmuxSession s(dir, options);
  // The main menu with every CP437 byte as its ASCII stand-in.
  test::Flow f;
  f.dir.Write("IBMCOM.CAT", dir.Read("IBMCOM.CAT"));
  f.dir.Write("UTILS.CAT", dir.Read("UTILS.CAT"));
  f.Run();
  std::vector<std::string> expected;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (char c : f.grid().RowBytes(row)) line += Cp437ToAscii(static_cast<uint8_t>(c));
    expected.push_back(line);
  }
  ASSERT_TRUE(s.WaitForScreen(expected)) << s.ScreenText();
  const std::vector<std::string> screen = s.Screen();
  EXPECT_NE(screen[6].find("using   ^v<>   then"), std::string::npos) << s.ScreenText();
  EXPECT_EQ(screen[7], "   " + std::string(74, '-'));
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0);
}

TEST_F(TerminalTest, NoColorShowsNoColours) {
  SessionOptions options;
  options.env["NO_COLOR"] = "1";
  TmuxSession s(dir, options);
  ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"IBMCOM", "UTILS"}))) << s.ScreenText();
  // The bar still stands out: reverse video.
  ASSERT_TRUE(s.WaitUntil([&] {
    return s.ScreenWithEscapes()[9].find("\x1b[7m    Exit    ") != std::string::npos;
  })) << s.ScreenWithEscapes()[9];
  for (const std::string& line : s.ScreenWithEscapes()) {
    for (int bg = 0; bg < 16; ++bg) EXPECT_EQ(test::TextOnBackground(line, bg), "") << line;
    EXPECT_FALSE(test::HasColourCodes(line)) << line;
  }
  s.SendKeys({"Escape"});
  EXPECT_EQ(s.WaitForExit(), 0);
}

TEST_F(TerminalTest, TerminalTypesThatCannotShowTheScreenAreRefused) {
  struct Case {
    const char* term;
    const char* message;
  };
  for (const Case c :
       {Case{"dumb", "librix: cannot use the terminal type \"dumb\": it cannot move the cursor\n"},
        Case{"no-such-terminal",
             "librix: cannot drive the terminal type \"no-such-terminal\"\n"}}) {
    SCOPED_TRACE(c.term);
    SessionOptions options;
    options.term = c.term;
    TmuxSession s(dir, options);
    EXPECT_EQ(s.WaitForExit(), 1);
    EXPECT_EQ(s.StandardError(), c.message);
    EXPECT_TRUE(s.WaitForScreen({})) << "nothing written to the terminal:\n" << s.ScreenText();
    EXPECT_FALSE(dir.Exists("LIBRIX.CNF"));
  }
}

TEST_F(TerminalTest, SmallTerminalAsksToBeEnlarged) {
  SessionOptions options;
  options.width = 60;
  options.height = 20;
  TmuxSession s(dir, options);
  test::MirroredRun run(s, dir);
  ASSERT_TRUE(run.Start()) << s.ScreenText();
  EXPECT_EQ(s.Screen()[0], "Please enlarge the terminal to 80 x 24 (now 60 x 20).");
  ASSERT_TRUE(run.Resize(80, 25)) << s.ScreenText();
  EXPECT_NE(s.Screen()[13].find("IBMCOM"), std::string::npos) << s.ScreenText();
  ASSERT_TRUE(run.Resize(70, 25)) << s.ScreenText();
  EXPECT_EQ(s.Screen()[0], "Please enlarge the terminal to 80 x 24 (now 70 x 25).");
  ASSERT_TRUE(run.Resize(100, 30)) << s.ScreenText();
  // In the middle: two lines above it, ten columns to its left.
  EXPECT_EQ(s.Screen()[3].find(kMenuHead), 23u) << s.ScreenText();
  ASSERT_TRUE(run.Press("Escape", keys::Esc)) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find(kNothingSaved), std::string::npos) << s.ScreenText();
  EXPECT_EQ(s.WaitForExit(), 0);
}

TEST_F(TerminalTest, ExitSignalsEndQuietlyAndSave) {
  struct Case {
    int signal;  // 0: Ctrl-C typed
    int status;
  };
  for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{0, 130}}) {
    SCOPED_TRACE(c.signal);
    TempDir work;
    work.Write("IBMCOM.CAT", "x\r\n");
    TmuxSession s(work);
    ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"IBMCOM"}))) << s.ScreenText();
    if (c.signal == 0) {
      s.SendKeys({"C-c"});
    } else {
      ASSERT_EQ(::kill(s.ProgramPid(), c.signal), 0);
    }
    EXPECT_EQ(s.WaitForExit(), c.status);
    EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
    EXPECT_TRUE(s.WaitForPaneFormat("#{alternate_on} #{cursor_flag}", "0 1"));
  }
}

TEST_F(TerminalTest, FatalSignalRestoresTheTerminal) {
  TmuxSession s(dir);
  ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"IBMCOM", "UTILS"}))) << s.ScreenText();
  ASSERT_EQ(::kill(s.ProgramPid(), SIGABRT), 0);
  EXPECT_EQ(s.WaitForExit(), 128 + SIGABRT);
  EXPECT_TRUE(s.WaitForPaneFormat("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}", "0 1 0"));
}

// A terminal that goes away without a hang-up signal (the pty is not the
// program's controlling terminal, so closing it sends none): the run ends as
// a hang-up does, instead of spinning on a dead input.
TEST(GoneTerminalTest, EndsLikeAHangUp) {
  TempDir work;
  work.Write("IBMCOM.CAT", "x\r\n");
  int master = -1;
  int slave = -1;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::close(master);
    ::close(slave);
    if (::chdir(work.path().c_str()) != 0) ::_exit(98);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::execl(LIBRIX_BINARY, LIBRIX_BINARY, static_cast<char*>(nullptr));
    ::_exit(99);
  }
  ::close(slave);
  // Read until the menu has been drawn, then take the terminal away.
  std::string seen;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(test::kPatienceSeconds);
  while (seen.find("IBMCOM") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    struct pollfd ready {
      master, POLLIN, 0
    };
    if (::poll(&ready, 1, 50) <= 0) continue;
    std::array<char, 4096> buffer{};
    const ssize_t got = ::read(master, buffer.data(), buffer.size());
    if (got <= 0) break;
    seen.append(buffer.data(), static_cast<size_t>(got));
  }
  EXPECT_NE(seen.find("IBMCOM"), std::string::npos);
  ::close(master);
  int status = -1;
  while (::waitpid(pid, &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() <
             deadline + std::chrono::seconds(test::kPatienceSeconds)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!WIFEXITED(status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "still running after its terminal went away";
  }
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
  EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
}

// The binary run with `args` in `cwd` and no terminal; its status, standard
// output and standard error.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};
Outcome RunWithoutTerminal(const TempDir& cwd, const std::string& args) {
  const std::string command = "cd '" + cwd.path() + "' && " + LIBRIX_BINARY + " " + args +
                              " </dev/null 2>'" + cwd.PathOf(".stderr") + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  Outcome outcome;
  if (pipe == nullptr) return outcome;
  for (int ch; (ch = std::fgetc(pipe)) != EOF;) outcome.out += static_cast<char>(ch);
  const int status = ::pclose(pipe);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = cwd.Read(".stderr");
  return outcome;
}

constexpr const char* kUsageLine =
    "Usage: librix [DIRECTORY] [/M] [--mono] [-h|--help] [-V|--version]\n";

TEST(CommandLineTest, HelpAndVersionNeedNoTerminal) {
  // Standard input and output are no terminal here: a full screen would fail.
  TempDir cwd;
  for (const char* option : {"--help", "-h", "/m -h", "nosuch -h"}) {
    SCOPED_TRACE(option);
    const Outcome help = RunWithoutTerminal(cwd, option);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(kUsageLine, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("  /M, --mono     use the monochrome colour scheme\n"),
              std::string::npos);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos);
  }
  for (const char* option : {"--version", "-V", "/m --version"}) {
    SCOPED_TRACE(option);
    const Outcome version = RunWithoutTerminal(cwd, option);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "librix 1.11.0\n");
    EXPECT_EQ(version.err, "");
  }
}

// A bad command line says what is wrong and how to call the program, on
// standard error, with status 2, before any terminal is touched.
TEST(CommandLineTest, UnknownOptionsAndMissingDirectoriesGiveTheUsage) {
  TempDir cwd;
  cwd.Write("A.CAT", test::OneEntryCatalog());
  std::filesystem::create_directory(cwd.PathOf("one"));
  std::filesystem::create_directory(cwd.PathOf("two"));
  struct Case {
    const char* args;
    const char* complaint;
  };
  for (const Case c :
       {Case{"--foo", "librix: unknown option \"--foo\"\n"},
        Case{"-x", "librix: unknown option \"-x\"\n"},
        Case{"one --monochrome", "librix: unknown option \"--monochrome\"\n"},
        Case{"nosuch", "librix: nosuch: no such directory\n"},
        // An absolute path is a directory, never the /M switch.
        Case{"/nosuch-librix/catalogs", "librix: /nosuch-librix/catalogs: no such directory\n"},
        Case{"/nosuch-librix/m", "librix: /nosuch-librix/m: no such directory\n"},
        Case{"/M /nosuch-librix/m", "librix: /nosuch-librix/m: no such directory\n"},
        Case{"/dev/null", "librix: /dev/null: not a directory\n"},
        Case{"A.CAT", "librix: A.CAT: not a directory\n"},
        Case{"-v", "librix: unknown option \"-v\"\n"},
        Case{"one two", "librix: more than one directory given\n"}}) {
    SCOPED_TRACE(c.args);
    const Outcome outcome = RunWithoutTerminal(cwd, c.args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, std::string(c.complaint) + outcome.err.substr(std::strlen(c.complaint)));
    EXPECT_EQ(outcome.err.substr(std::strlen(c.complaint), std::strlen(kUsageLine)), kUsageLine);
  }
  EXPECT_FALSE(cwd.Exists("LIBRIX.CNF"));
  EXPECT_FALSE(cwd.Exists("RIDEDIZU.DES"));
}

// `librix DIR` runs as if started in DIR: its catalogs, its files. A
// directory is never a switch, although an absolute path begins with "/"
// (and "/tmp" has an M); "/M" beside it is one.
TEST(CommandLineTest, DirectoryArgumentIsWhereTheRunHappens) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir cwd;
  const std::string cats = cwd.PathOf("cats");
  std::filesystem::create_directory(cats);
  struct Case {
    std::vector<std::string> args;
    int titleBackground;  // as the terminal has it: cyan (6) in colour, white (7) in monochrome
  };
  for (const Case& c : {Case{{"cats"}, 6}, Case{{cats}, 6}, Case{{"/m", cats}, 7},
                        Case{{cats, "/M"}, 7}, Case{{"--mono", "cats"}, 7}}) {
    SCOPED_TRACE(c.args.back());
    for (const char* name : {"IBMCOM.CAT", "UTILS.CAT"}) {
      std::ofstream(cats + "/" + name, std::ios::binary) << "x\r\n";
    }
    std::filesystem::remove(cats + "/LIBRIX.CNF");
    SessionOptions options;
    options.args = c.args;
    TmuxSession s(cwd, options);
    ASSERT_TRUE(s.WaitForScreen(test::MainMenuScreen({"IBMCOM", "UTILS"}))) << s.ScreenText();
    // The colours of the cells may come behind their text.
    EXPECT_TRUE(s.WaitUntil([&] {
      return test::TextOnBackground(s.ScreenWithEscapes()[0], c.titleBackground) ==
             " LIBRIX v 1.11";
    })) << s.ScreenWithEscapes()[0];
    s.SendKeys({"Escape"});
    EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText();
    std::error_code ec;
    EXPECT_EQ(std::filesystem::file_size(cats + "/LIBRIX.CNF", ec), 120u);
    EXPECT_FALSE(cwd.Exists("LIBRIX.CNF"));
    EXPECT_FALSE(cwd.Exists("RIDEDIZU.DES"));
  }
}

TEST(CommandLineTest, NoTerminalIsAnErrorNotACrash) {
  const std::string command = std::string(LIBRIX_BINARY) + " </dev/null 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  for (int ch; (ch = std::fgetc(pipe)) != EOF;) out += static_cast<char>(ch);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(out, "librix: standard input and output must be a terminal\n");
}

}  // namespace
}  // namespace librix
