/*
 * Plays a queue of scripted events as the keyboard and keeps the last presented grid as the
 * screen. ReadKey takes whatever event is at the front, while PollKey, Present and
 * DiscardTypeAhead take only busy ones there, so script order decides what each call sees. Present
 * and handled requests go through Draw, which fixes the layout, marks the cached view stale and
 * updates the title; ShownView rebuilds the view on demand.
 */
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
  // The clock moves before it is read, so with the default step the first call gives 5, the next
  // 10.
  return clock_ += millis_per_call_;
}

void MemoryTerminal::Press(KeyCode key) { script_.push_back({key, false, 0, {}}); }

void MemoryTerminal::Press(std::initializer_list<KeyCode> keys) {
  for (KeyCode k : keys) Press(k);
}

void MemoryTerminal::Type(std::string_view text) {
  // Going through uint8_t keeps bytes from 0x80 up positive: 0xE9 becomes 233, where a signed char
  // would give -23, in the range of extended keys.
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
  const ViewOrigin at = origin();
  const std::vector<ViewLine>& view = ShownView();
  // Starts with one empty string for each border line above the view.
  std::vector<std::string> lines(view.empty() ? 0 : static_cast<size_t>(at.line));
  for (const ViewLine& line : view) {
    std::string bytes;
    for (const Cell& cell : line) bytes += static_cast<char>(cell.ch);
    while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
    // Indenting after the trim leaves a blank row as an empty string.
    if (!bytes.empty()) bytes.insert(0, static_cast<size_t>(at.col), ' ');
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

void MemoryTerminal::Draw() {
  shownLayout_ = layout_;
  viewMade_ = false;
  // Returning here keeps the previous window title.
  if (layout_ == Layout::kTooSmall) return;
  const std::string title = WindowTitleOf(shown_, directory_);
  if (!title.empty()) windowTitle_ = title;
}

void MemoryTerminal::Present(const Grid& grid, const CursorState&) {
  shown_ = grid;
  // Long work that reads no keys still presents the grid, and the terminal
  // acts on the requests waiting in its input.
  while (!script_.empty() && script_.front().busy && script_.front().key > 0 &&
         RequestOf(static_cast<unsigned>(script_.front().key), suspendChar_) !=
             TerminalRequest::kNone) {
    const KeyCode key = script_.front().key;
    script_.pop_front();
    HandleRequest(key);
  }
  Draw();
}

bool MemoryTerminal::HandleRequest(KeyCode key) {
  // Extended keys are negative and would turn into huge values in the unsigned cast below.
  if (key <= 0) return false;
  switch (RequestOf(static_cast<unsigned>(key), suspendChar_)) {
    case TerminalRequest::kNone:
      return false;
    case TerminalRequest::kSuspend:
      // Given back as at the end of the run, then continued.
      windowTitle_.clear();
      ++suspensions_;
      break;
    case TerminalRequest::kRepaint:
      ++repaints_;
      break;
  }
  Draw();
  return true;
}

KeyCode MemoryTerminal::ReadKey() {
  if (script_.empty()) throw ScriptEnded();
  if (record_) {
    screens_.push_back(shown_);
    seenAtKeys_.push_back({ShownLines(), windowTitle_});
  }
  // Copied before the pop, which destroys the queued element; the action can then add to the
  // script.
  const Event event = script_.front();
  script_.pop_front();
  if (event.signal != 0) RaiseExitSignalForTest(event.signal);
  if (event.action) event.action();
  // Signals, actions and handled requests all come back as None, so the caller has to wait again.
  return HandleRequest(event.key) ? keys::None : event.key;
}

KeyCode MemoryTerminal::PollKey() {
  // A busy key queued behind an ordinary one stays unseen until ReadKey has taken that one.
  if (script_.empty() || !script_.front().busy) return keys::None;
  const KeyCode key = script_.front().key;
  script_.pop_front();
  return HandleRequest(key) ? keys::None : key;
}

void MemoryTerminal::DiscardTypeAhead() {
  while (!script_.empty() && script_.front().busy) script_.pop_front();
}

}  // namespace librix
