// The terminal backend: shows the grid through ncursesw and turns the
// terminal's keys into key codes. The only file that includes curses.
#pragma once

#include <array>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/terminal.h"
#include "screen/terminal_view.h"

namespace librix {

// Thrown by the constructor when the terminal cannot be driven at all (no
// terminal on standard input and output, an unknown TERM, or a terminal type
// without cursor addressing).
struct TerminalUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CursesTerminal : public Terminal {
 public:
  // Takes over the terminal: full screen on the normal (not the alternate)
  // screen, keypad mode, raw keys. Until Finish or the destructor, a fatal
  // signal restores the terminal before the program dies.
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // True when NO_COLOR is set or the terminal has no colours.
  bool PrefersMonochrome() const { return !colour_; }

  void Present(const Grid& grid, const CursorState& cursor) override;
  // Waits at most about 100 ms; 0 when nothing came, so that the caller can
  // look at the exit signals.
  KeyCode ReadKey() override;
  KeyCode PollKey() override;
  void DiscardTypeAhead() override;
  void Bell() override;
  int64_t NowMillis() override;

  // Restores the terminal and leaves the last screen visible, the cursor on
  // the line of row 24. Safe to call more than once.
  void Finish(const Grid& grid, const CursorState& cursor);

  // The catalog directory, which the window title names (where the terminal
  // has one).
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }

 private:
  // One key from curses, waiting up to `waitMillis` (0: not at all).
  KeyCode NextKey(int waitMillis);
  KeyCode Translate(int status, unsigned ch);
  // The key that an ESC from the terminal starts.
  KeyCode ReadEscape();
  Layout CurrentLayout() const;
  ViewOrigin CurrentOrigin() const;
  // The terminal line of grid row 24: where the cursor goes at the end.
  int LastLine() const;
  // Brings the terminal in line with wanted_: the enlarge request when the
  // terminal is too small, otherwise every cell of the layout's view that
  // differs from shown_, and the window title.
  void Sync();
  // Cell `col` (0-based) of terminal line `line`.
  void DrawCell(int line, int col, const Cell& cell);
  // The window title: the row-1 title and the directory.
  std::string TitleText() const;
  void UpdateWindowTitle();
  void UpdateFatalRestore();
  // Bytes to the terminal as they are, after what curses has sent.
  void WriteRaw(const std::string& bytes);
  int PairFor(int fg, int bg);
  // The terminal as the end of the run leaves it (curses still set up).
  void GiveBack();
  void Restore();
  // Gives the terminal back, stops the process, and once it is continued
  // draws the whole grid again.
  void Suspend();
  // Draws the whole grid again after a stop that was not ours.
  void Continued();
  // Acts on a suspension asked for by SIGTSTP, and on the suspend
  // characters, Ctrl-Ls and resizes waiting in the input.
  void TakeRequests();
  // Clears the terminal and draws every cell of the grid again.
  void Repaint();
  // Clears the whole terminal, whatever curses believes it shows.
  void ClearTerminal();

  bool active_ = false;
  bool utf8_ = false;
  bool colour_ = false;
  bool sixteen_ = false;  // bright foregrounds as colours 8-15, not as bold
  Grid wanted_;
  CursorState wantedCursor_;
  std::optional<std::vector<ViewLine>> shown_;  // what the terminal shows; empty after a clear
  Layout shownLayout_ = Layout::kFull;
  Layout fatalLayout_ = Layout::kFull;  // the layout the fatal-signal restore was built for
  ViewOrigin fatalOrigin_;
  ViewOrigin shownOrigin_;
  std::string directory_;
  std::string leaveAlternate_;             // the entry's exit_ca_mode, sent after curses enters it
  int suspendChar_ = kNoSuspendCharacter;  // the terminal's VSUSP
  struct sigaction previousTstp_ {};
  struct sigaction previousCont_ {};
  bool titleLine_ = false;    // the terminal takes a window title
  bool titlePushed_ = false;  // the title of before is on the terminal's title stack
  std::string titleShown_;
  bool requestShown_ = false;  // the enlarge request is on the screen
  int cursorVisibility_ = -1;
  std::array<int, 128> pairs_{};  // pair number per fg + 16 * bg, 0 = none yet
  int nextPair_ = 1;
  int emptyWaits_ = 0;  // key waits in a row that ended at once with nothing
};

}  // namespace librix
