// The screen primitives: positioned output into the grid, window clearing,
// the cursor, keys and the bell. Painting only touches the grid; the grid
// reaches the terminal before a blocking key wait and, during long work, at
// most every kRefreshMillis.
#pragma once

#include <cstdint>
#include <string_view>

#include "screen/grid.h"
#include "screen/terminal.h"

namespace librix {

class Screen {
 public:
  static constexpr int64_t kRefreshMillis = 30;
  static constexpr int64_t kPollMillis = 4;
  // Long loops call PollKey or Refresh at every tick of their pass (every few
  // lines, or once for many lines passed over: `calls`); the clock is read
  // only every kClockStride calls, so that a scan of millions of lines pays
  // next to nothing for them.
  static constexpr uint32_t kClockStride = 32;

  explicit Screen(Terminal& terminal) : terminal_(terminal) {}

  // Writes `text` from (row, col) on, continuing on the next row after
  // column 80; nothing past row 25, column 80 is kept. The cursor stays.
  void PrintAt(std::string_view text, int row, int col, Attr attr);

  // Blanks the window (rows top..bottom, columns left..right) in `attr`;
  // KeepAttr keeps each cell's colours.
  void ClearWindow(int top, int left, int bottom, int right, Attr attr);

  void LocateCursor(int row, int col);
  void HideCursor();
  void ShowCursor();

  // Discards the keys typed ahead, then waits for the next key.
  KeyCode WaitKey();
  // Waits for a key, using keys typed ahead (the menu selector and the field
  // editor read keys this way).
  KeyCode ReadKey();
  // A waiting key, or 0; never blocks, and asks the terminal at most every
  // kPollMillis. `calls`: how many of a loop's per-line calls this one
  // stands for (a loop that passed over many lines at once), toward the
  // clock's stride.
  KeyCode PollKey(uint32_t calls = 1);

  void Beep();

  // Sends the grid to the terminal if kRefreshMillis have passed since the
  // last time; long loops call it so that counters show without a cost per
  // line. `calls` as for PollKey.
  void Refresh(uint32_t calls = 1);
  // Sends the grid to the terminal now.
  void Present();

  const Grid& grid() const { return grid_; }
  const CursorState& cursor() const { return cursor_; }

 private:
  Terminal& terminal_;
  Grid grid_;
  CursorState cursor_;
  int64_t last_present_ = -1000000;
  int64_t last_poll_ = -1000000;
  uint32_t poll_calls_ = 0;
  uint32_t refresh_calls_ = 0;
  // Whether the clock is due: one of the `calls` calls from `count` on is at
  // a multiple of kClockStride. The count moves on.
  static bool ClockDue(uint32_t& count, uint32_t calls);
};

}  // namespace librix
