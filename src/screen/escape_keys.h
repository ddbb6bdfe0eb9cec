// What terminals send after an ESC, turned into key codes: the ESC [ and
// ESC O sequences of cursor, function and keypad keys (with or without
// modifiers, in the xterm, VT220, rxvt and Linux console forms) first, then
// ESC with one character as Alt and that key, then Esc alone. The same for
// every terminal, whatever its terminfo entry says.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "screen/keys.h"

namespace librix {

struct EscapeKey {
  // The key; None for a sequence that is no key of a PC keyboard (a mouse
  // report, a paste bracket, a sequence cut short), which is dropped whole.
  KeyCode key = keys::None;
  // Characters read behind the key that belong to the next keys.
  std::u32string unread;
};

// Decodes what follows an ESC. `next` gives the next character the terminal
// sent, or nothing when no more came within the escape delay.
EscapeKey DecodeEscape(const std::function<std::optional<char32_t>()>& next);

}  // namespace librix
