// The real librix binary in a detached tmux session of its own: keys go in
// with send-keys, the screen comes out with capture-pane, as a person would
// type and see it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/flow.h"

namespace librix::test {

// True when a tmux binary can be started.
bool TmuxAvailable();

// How long every wait of a session lasts before it gives up: long enough for
// a loaded machine; a passing wait ends as soon as its screen shows.
constexpr int kPatienceSeconds = 30;

// `lines` without trailing blanks, and without the blank lines at the end:
// the form in which WaitForScreen compares a pane.
std::vector<std::string> Normalised(std::vector<std::string> lines);

struct SessionOptions {
  int width = 80;
  int height = 25;
  std::string lang = "C.UTF-8";
  std::string term = "xterm-256color";
  std::map<std::string, std::string> env;  // more variables for the program
  std::vector<std::string> args;
  std::string binary = LIBRIX_BINARY;  // the program file to run
  std::string setup;  // shell commands run just before the program ("ulimit -f 1024")
};

class TmuxSession {
 public:
  // Starts librix in `workDir` (its current directory) on a private tmux server.
  TmuxSession(const TempDir& workDir, SessionOptions options = {});
  // Kills the tmux server with everything in it.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // tmux key names ("Down", "F8", "Escape", "C-c") or literal text with -l.
  void SendKeys(const std::vector<std::string>& keyNames);
  void SendText(const std::string& text);
  void Resize(int width, int height);
  const SessionOptions& options() const { return options_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The pane as plain text, one string per line (trailing blanks dropped).
  std::vector<std::string> Screen();
  // The pane with its colours: each line as tmux renders it with -e.
  std::vector<std::string> ScreenWithEscapes();
  std::string ScreenText();  // Screen() joined by '\n', for failure messages

  // Waits until the pane shows exactly `expected`: line i is expected[i]
  // (trailing blanks do not count) and every line after the last one given
  // is blank. The program draws a whole screen before it waits for a key (and
  // discards the keys typed before that), so a test that has waited for the
  // whole screen a key leads to can send the next key or check the files.
  // False after the patience (ScreenText() then shows what was there).
  bool WaitForScreen(const std::vector<std::string>& expected);
  // As WaitForScreen, and each cell's background as `backgrounds` has it
  // (one PC colour digit '0' to '7' a cell, line by line): a key that only
  // moves a menu's bar changes no text. Cells past the end of a line's text
  // are not compared (tmux drops them); where the terminal shows no colours,
  // a cell whose background is not black must be in reverse video.
  bool WaitForCells(const std::vector<std::string>& expected,
                    const std::vector<std::string>& backgrounds);
  // Waits until `ready` holds, looking every 20 ms, for at most the patience.
  bool WaitUntil(const std::function<bool()>& ready);
  // Waits until some line of the pane contains `text`. Only for screens that
  // are still changing (a scan running); before a key, wait for the screen.
  bool WaitForText(const std::string& text);
  // The bytes the program has read so far, from its terminal and any file
  // (at a key wait, only from its terminal): a test that sent keys can wait
  // until they are in the program's hands, acted on or dropped.
  int64_t ProgramBytesRead();
  // Waits for the program to end; its exit status.
  std::optional<int> WaitForExit();
  // Waits until the program has stopped itself (as it does at its test
  // pause, LIBRIX_TEST_PAUSE_BEFORE).
  bool WaitUntilStopped();
  // The program's process id (it is started with exec, so this is librix itself).
  int ProgramPid();

  // A tmux format of the pane, e.g. "#{cursor_y}".
  std::string PaneFormat(const std::string& format);
  // Waits until the format shows `expected`: the terminal's state (cursor,
  // title, modes) may come behind the cells of the screen.
  bool WaitForPaneFormat(const std::string& format, const std::string& expected);
  std::string StandardError() const;
  // The terminal's modes (stty -g) just before the program started and just
  // after it ended (empty until then).
  std::string ModesBefore() const;
  std::string ModesAfter() const;

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
  SessionOptions options_;
  int width_;
  int height_;
  TempDir control_;  // the start script, the pid, the status and stderr of the program
};

// The rows of a grid as the pane shows them (UTF-8), for WaitForScreen: an
// in-memory run (test::Flow) of the same keys on the same files gives the
// screen that the real binary must show.
std::vector<std::string> ScreenOf(const Grid& grid);

// A session and in-memory runs of the same files side by side: each key goes
// to the real binary, and the test waits until the pane shows what an
// in-memory run (test::Flow, real clock, real free memory and disk, a
// terminal of the session's size, the monochrome scheme where the session
// asks for it) shows after the same keys.
class MirroredRun {
 public:
  // Takes a copy of the files in `work` (bytes, times and permissions; the
  // directories, empty) as they are before the session starts.
  MirroredRun(TmuxSession& session, const TempDir& work);
  // Waits for the first screen.
  bool Start();
  // Sends `tmuxKey` (a send-keys name) to the session, `key` to the in-memory
  // runs, and waits for the screen.
  bool Press(const std::string& tmuxKey, KeyCode key);
  // Sends the key without waiting: for a key that starts long work whose
  // screen keeps changing; wait later with WaitForScreen(Expected()).
  void Send(const std::string& tmuxKey, KeyCode key);
  // Each character typed as a key of its own, each screen waited for.
  bool Type(const std::string& text);
  // Resizes the session's window and waits for the screen at the new size.
  bool Resize(int width, int height);
  // The screen the in-memory run shows after the keys so far.
  std::vector<std::string> Expected() const;
  // Waits until the pane shows the in-memory run's screen, its cells'
  // backgrounds included.
  bool WaitForExpected();

 private:
  struct Shown {
    std::vector<std::string> lines;
    std::vector<std::string> backgrounds;
  };
  Shown Run() const;
  TmuxSession& session_;
  struct File {
    std::string name;
    bool directory;  // a directory in the way of a file the run writes, its contents left out
    std::string bytes;
    std::filesystem::file_time_type time;  // a catalog's date shows on its screens
    std::filesystem::perms perms;
  };
  std::vector<File> files_;
  struct Step {
    KeyCode key;  // None: a resize to the size below
    int width, height;
  };
  std::vector<Step> steps_;
  int width_;
  int height_;
};

// The main menu as the pane shows it, for WaitForScreen: the title, the head
// and the menu of `catalogs` (base names in menu order; a visited one
// starts with "\u221a ").
std::vector<std::string> MainMenuScreen(const std::vector<std::string>& catalogs);

// The text of one line of ScreenWithEscapes() whose cells have background
// colour `bg` (0-7 as in SGR 40-47; 8-15 for 100-107).
std::string TextOnBackground(const std::string& escapedLine, int bg);

// True when the line sets any foreground or background colour.
bool HasColourCodes(const std::string& escapedLine);

}  // namespace librix::test
