#include "screen/curses_terminal.h"

#include <curses.h>

#include <chrono>

namespace librix {

CursesTerminal::CursesTerminal() {
  initscr();
  raw();
  noecho();
  keypad(stdscr, TRUE);
}

CursesTerminal::~CursesTerminal() {
  if (!isendwin()) endwin();
}

bool CursesTerminal::PrefersMonochrome() const { return !has_colors(); }

void CursesTerminal::Present(const Grid& grid, const CursorState&) {
  for (int r = 1; r <= kScreenRows; ++r) {
    const std::string row = grid.RowBytes(r);
    for (int c = 1; c <= kScreenCols; ++c) {
      const char ch = row[c - 1];
      mvaddch(r - 1, c - 1, (ch >= 32 && ch < 127) ? ch : '?');
    }
  }
  refresh();
}

KeyCode CursesTerminal::ReadKey() {
  timeout(-1);
  const int ch = getch();
  if (ch == '\n') return keys::Enter;
  if (ch == KEY_UP) return keys::Up;
  if (ch == KEY_DOWN) return keys::Down;
  if (ch == KEY_LEFT) return keys::Left;
  if (ch == KEY_RIGHT) return keys::Right;
  if (ch >= KEY_F(1) && ch <= KEY_F(10)) return static_cast<KeyCode>(-(59 + ch - KEY_F(1)));
  if (ch > 0 && ch < 256) return static_cast<KeyCode>(ch);
  return keys::None;
}

KeyCode CursesTerminal::PollKey() { return keys::None; }
void CursesTerminal::DiscardTypeAhead() { flushinp(); }
void CursesTerminal::Bell() { beep(); }

int64_t CursesTerminal::NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CursesTerminal::Finish(const Grid& grid, const CursorState& cursor) {
  Present(grid, cursor);
  endwin();
}

}  // namespace librix
