#include "screen/memory_terminal.h"

#include <chrono>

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

void MemoryTerminal::Present(const Grid& grid, const CursorState&) { shown_ = grid; }

KeyCode MemoryTerminal::ReadKey() {
  if (script_.empty()) throw ScriptEnded();
  if (record_) screens_.push_back(shown_);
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
