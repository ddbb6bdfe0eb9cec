/*
 * Collects painting and cursor changes in memory and decides when they go to the terminal.
 * Blocking reads present first, while PollKey and Refresh pass through a call counter and then a
 * time check, sharing last_present_ so that a repaint by either one delays the other's.
 */
#include "screen/screen.h"

#include "platform/signals.h"

namespace librix {

void Screen::PrintAt(std::string_view text, int row, int col, Attr attr) {
  grid_.Write(text, row, col, attr);
}

void Screen::ClearWindow(int top, int left, int bottom, int right, Attr attr) {
  grid_.Clear(top, left, bottom, right, attr);
}

void Screen::LocateCursor(int row, int col) {
  cursor_.row = row;
  cursor_.col = col;
}

void Screen::HideCursor() { cursor_.visible = false; }
void Screen::ShowCursor() { cursor_.visible = true; }

KeyCode Screen::WaitKey() {
  terminal_.DiscardTypeAhead();
  return ReadKey();
}

KeyCode Screen::ReadKey() {
  for (;;) {
    ThrowIfExitSignal();
    Present();
    // A key of None sends the loop round again, so the grid is presented anew before the next
    // wait.
    const KeyCode key = terminal_.ReadKey();
    ThrowIfExitSignal();
    if (key != keys::None) return key;
  }
}

bool Screen::ClockDue(uint32_t& count, uint32_t calls) {
  // With count at 30, 5 calls cover 30 to 34 and include 32, so the clock is due; 2 calls stop at
  // 31 and it is not.
  const uint32_t within = count % kClockStride;
  count += calls;
  return within == 0 || within + calls > kClockStride;
}

KeyCode Screen::PollKey(uint32_t calls) {
  ThrowIfExitSignal();
  if (!ClockDue(poll_calls_, calls)) return keys::None;
  const int64_t now = terminal_.NowMillis();
  if (now - last_poll_ < kPollMillis) return keys::None;
  last_poll_ = now;
  if (now - last_present_ >= kRefreshMillis) Present();
  return terminal_.PollKey();
}

void Screen::Beep() { terminal_.Bell(); }

void Screen::Refresh(uint32_t calls) {
  ThrowIfExitSignal();
  if (!ClockDue(refresh_calls_, calls)) return;
  const int64_t now = terminal_.NowMillis();
  if (now - last_present_ >= kRefreshMillis) Present();
}

void Screen::Present() {
  terminal_.Present(grid_, cursor_);
  // Read after the terminal has drawn, so the interval runs from the end of the repaint.
  last_present_ = terminal_.NowMillis();
}

}  // namespace librix
