// The one interface between the program and a terminal: the grid goes out,
// keys come in. The ncurses backend and the scripted test backend implement it.
#pragma once

#include "screen/grid.h"
#include "screen/keys.h"

namespace librix {

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the grid and the cursor.
  virtual void Present(const Grid& grid, const CursorState& cursor) = 0;

  // Blocks until a key is pressed and returns its code (never 0).
  virtual KeyCode ReadKey() = 0;

  // Returns a waiting key, or 0 at once when none is waiting.
  virtual KeyCode PollKey() = 0;

  // Throws away every key typed ahead.
  virtual void DiscardTypeAhead() = 0;

  // Rings the terminal bell.
  virtual void Bell() = 0;

  // Milliseconds on a monotonic clock; paces the repaints of long work.
  virtual int64_t NowMillis() = 0;
};

}  // namespace librix
