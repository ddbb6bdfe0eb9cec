/*
 * Overtypes a fixed-length string in place on the screen: EditField draws and reads keys,
 * HandleFieldKey applies each to the buffer and position.
 */
#include "screen/field_editor.h"

namespace librix {

FieldStep HandleFieldKey(std::string& buffer, FieldState& state, KeyCode key) {
  const int last = static_cast<int>(buffer.size()) - 1;
  if (key == keys::Left || key == keys::Backspace) {
    if (state.pos == 0) return FieldStep::kIgnore;
    --state.pos;
    return FieldStep::kRedraw;
  }
  if (key == keys::Right) {
    if (state.pos < last) ++state.pos;
    return FieldStep::kRedraw;
  }
  // Typed characters are already in the buffer, so Esc keeps them just as Enter does.
  if (key == keys::Enter || key == keys::Esc) return FieldStep::kDone;
  if (key >= 1 && key <= 255) {
    buffer[state.pos] = static_cast<char>(key);
    // In a 3-character buffer the position stops at 2, where further characters replace the last
    // one.
    if (state.pos < last) ++state.pos;
    return FieldStep::kRedraw;
  }
  return FieldStep::kIgnore;
}

void EditField(Screen& screen, std::string& buffer, Attr attr) {
  // HandleFieldKey needs at least one character to overwrite.
  if (buffer.empty()) return;
  const int row = screen.cursor().row;
  const int col = screen.cursor().col;
  screen.ShowCursor();
  FieldState state;
  for (;;) {
    screen.LocateCursor(row, col + state.pos);
    screen.PrintAt(buffer, row, col, attr);
    FieldStep step;
    do {
      step = HandleFieldKey(buffer, state, screen.ReadKey());
    } while (step == FieldStep::kIgnore);
    if (step == FieldStep::kDone) return;
  }
}

}  // namespace librix
