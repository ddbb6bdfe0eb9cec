#include "screen/memory_terminal.h"

#include <algorithm>
#include <chrono>

#include "platform/cp437.h"
#include "platform/signals.h"

namespace librix {

int64_t MemoryTerminal::NowMillis() {
  if (steady_clock_) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  return clock_ += millis_per_call_;
}

void MemoryTerminal::Press(KeyCode key) { script_.push_back({key, false, 0, {}}); }

void MemoryTerminal::Press(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) Press(k);
}

void MemoryTerminal::Type(std::string_view text) {
  for (char c : text) Press(static_cast<KeyCode>(static_cast<uint8_t>(c)));
}

void MemoryTerminal::PressWhileBusy(KeyCode key) { script_.push_back({key, true, 0, {}}); }

void MemoryTerminal::SignalAtNextKey(int signal) {
  script_.push_back({keys::None, false, signal, {}});
}

void MemoryTerminal::AtNextKey(std::function<void()> action) {
  script_.push_back({keys::None, false, 0, std::move(action)});
}

void MemoryTerminal::SetSize(int columns, int lines) {
  columns_ = columns;
  lines_ = lines;
  layout_ = LayoutFor(columns, lines);
}

std::vector<std::string> MemoryTerminal::ShownLines() const {
  if (layout_ == Layout::kTooSmall) {
    return {EnlargeRequest(columns_, lines_).substr(0, static_cast<size_t>(std::max(columns_, 0)))};
  }
  std::vector<std::string> lines;
  for (const ViewLine& line : ShownView()) {
    std::string bytes;
    for (const Cell& cell : line) bytes += static_cast<char>(cell.ch);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    lines.push_back(Cp437ToUtf8Glyphs(bytes));
  }
  return lines;
}

const std::vector<ViewLine>& MemoryTerminal::ShownView() const {
  if (!viewMade_) {
    view_ = ViewOf(shown_, shownLayout_);
    viewMade_ = true;
  }
  return view_;
}

void MemoryTerminal::Present(const Grid& grid, const CursorState&) {
  shown_ = grid;
  shownLayout_ = layout_;
  viewMade_ = false;
  if (layout_ == Layout::kCompact) {
    const std::string title = TitleOf(grid);
    if (!title.empty()) windowTitle_ = title;
  } else {
    windowTitle_.clear();  // the terminal's own title again
  }
}

KeyCode MemoryTerminal::ReadKey() {
  if (script_.empty()) throw ScriptEnded();
  if (record_) {
    screens_.push_back(shown_);
    seenAtKeys_.push_back({ShownLines(), windowTitle_});
  }
  const Event event = script_.front();
  script_.pop_front();
  if (event.signal != 0) RaiseExitSignalForTest(event.signal);
  if (event.action) event.action();
  return event.key;
}

KeyCode MemoryTerminal::PollKey() {
  if (script_.empty() || !script_.front().busy) return keys::None;
  const KeyCode key = script_.front().key;
  script_.pop_front();
  return key;
}

void MemoryTerminal::DiscardTypeAhead() {
  while (!script_.empty() && script_.front().busy) script_.pop_front();
}

}  // namespace librix
