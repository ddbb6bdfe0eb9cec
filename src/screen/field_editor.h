// The overtype editor for fixed-width fields: typed characters replace the
// one under the cursor, the field never changes length, Enter or Esc ends.
#pragma once

#include <string>

#include "screen/screen.h"

namespace librix {

struct FieldState {
  int pos = 0;  // index of the character under the cursor
};

enum class FieldStep { kRedraw, kIgnore, kDone };

// What one key does to the field.
FieldStep HandleFieldKey(std::string& buffer, FieldState& state, KeyCode key);

// Edits `buffer` in place at the cursor position, shown in `attr`. The caller
// cannot tell Enter from Esc. The cursor is left visible.
void EditField(Screen& screen, std::string& buffer, Attr attr);

}  // namespace librix
