// The terminal backend: shows the grid through ncursesw and turns the
// terminal's keys into key codes. The only file that includes curses.
#pragma once

#include "screen/terminal.h"

namespace librix {

class CursesTerminal : public Terminal {
 public:
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // True when NO_COLOR is set or the terminal has no colours.
  bool PrefersMonochrome() const;

  void Present(const Grid& grid, const CursorState& cursor) override;
  KeyCode ReadKey() override;
  KeyCode PollKey() override;
  void DiscardTypeAhead() override;
  void Bell() override;
  int64_t NowMillis() override;

  // Restores the terminal and leaves the last screen visible, the cursor on
  // the line of row 24.
  void Finish(const Grid& grid, const CursorState& cursor);
};

}  // namespace librix
