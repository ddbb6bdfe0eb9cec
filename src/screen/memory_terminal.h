// An in-memory terminal with a scripted keyboard, for tests and headless runs.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal.h"
#include "screen/terminal_view.h"

namespace librix {

// Thrown when the program waits for a key and the script has none left; the
// run stops there, and the test reads the screen as the user would see it.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script is exhausted") {}
};

class MemoryTerminal : public Terminal {
 public:
  // Keys pressed one by one, each when the program next waits for a key.
  void Press(KeyCode key);
  void Press(std::initializer_list<KeyCode> keys);
  // Each byte of `text` as a key press.
  void Type(std::string_view text);
  // A key pressed while the program is busy: a poll sees it, and a wait that
  // discards type-ahead loses it.
  void PressWhileBusy(KeyCode key);
  // A signal arriving (SIGTERM, SIGHUP, ...) when the program next waits for a key.
  void SignalAtNextKey(int signal);
  // Something that happens outside the program (a file changed, say) when it
  // next waits for a key; the wait then goes on to the next scripted key.
  void AtNextKey(std::function<void()> action);

  // The terminal's size (80 x 25 unless set): from the next Present on it
  // shows the grid as a terminal of that size does.
  void SetSize(int columns, int lines);
  Layout layout() const { return layout_; }
  ViewOrigin origin() const { return OriginFor(columns_, lines_, layout_); }
  // The lines the terminal shows, as UTF-8 without trailing blanks, the
  // border of a larger terminal included (when it is too small: the request
  // to enlarge it, cut to its width).
  std::vector<std::string> ShownLines() const;
  // The layout's lines, without the border.
  const std::vector<ViewLine>& ShownView() const;
  // The catalog directory, for the window title.
  void SetDirectory(std::string directory) { directory_ = std::move(directory); }
  // The window title the program has set (empty: the terminal's own).
  const std::string& WindowTitle() const { return windowTitle_; }

  // The terminal's suspend character (Ctrl-Z unless set; kNoSuspendCharacter:
  // none). A scripted key that is the suspend character or Ctrl-L acts as on
  // a real terminal: the terminal is given back (nothing shown, its own
  // title) and the process stopped and continued, or the terminal cleared;
  // then the grid it had is drawn again whole. No screen sees the key.
  void SetSuspendCharacter(int ch) { suspendChar_ = ch; }
  int Suspensions() const { return suspensions_; }
  int Repaints() const { return repaints_; }

  size_t KeysLeft() const { return script_.size(); }
  int Beeps() const { return beeps_; }
  const Grid& Shown() const { return shown_; }
  // Screens shown at every blocking key read, oldest first (when recording).
  void RecordScreens(bool on) { record_ = on; }
  const std::vector<Grid>& ScreensAtKeys() const { return screens_; }
  // The terminal's lines and window title at every blocking key read, oldest
  // first (when recording).
  struct Seen {
    std::vector<std::string> lines;
    std::string title;
  };
  const std::vector<Seen>& SeenAtKeys() const { return seenAtKeys_; }

  void Present(const Grid& grid, const CursorState& cursor) override;
  KeyCode ReadKey() override;
  KeyCode PollKey() override;
  void DiscardTypeAhead() override;
  void Bell() override { ++beeps_; }
  int64_t NowMillis() override;
  // How far the clock moves at each reading (default: every poll reaches the keys).
  void SetMillisPerCall(int64_t ms) { millis_per_call_ = ms; }
  // The machine's monotonic clock instead of the stepped one, so that the poll
  // and repaint throttles pace a headless run as they pace a terminal's.
  void UseSteadyClock(bool on) { steady_clock_ = on; }

 private:
  struct Event {
    KeyCode key;
    bool busy;
    int signal = 0;
    std::function<void()> action;
  };
  // Acts on a terminal request; false when `key` is a key for the screens.
  bool HandleRequest(KeyCode key);
  void Draw();

  std::deque<Event> script_;
  Grid shown_;  // the grid last presented
  int columns_ = kScreenCols;
  int lines_ = kScreenRows;
  Layout layout_ = Layout::kFull;
  // What the terminal shows of shown_, made when first asked for: a run
  // presents far more often than anything looks at the view.
  Layout shownLayout_ = Layout::kFull;
  mutable std::vector<ViewLine> view_;
  mutable bool viewMade_ = true;  // nothing presented yet: nothing shown
  std::string windowTitle_;
  std::string directory_;
  int suspendChar_ = 0x1A;
  int suspensions_ = 0;
  int repaints_ = 0;
  int beeps_ = 0;
  int64_t clock_ = 0;
  int64_t millis_per_call_ = 5;
  bool steady_clock_ = false;
  bool record_ = false;
  std::vector<Grid> screens_;
  std::vector<Seen> seenAtKeys_;
};

}  // namespace librix
