// Key codes: the character code of an ordinary key, or minus the PC scan code
// of an extended key; 0 means that no key is waiting.
#pragma once

#include <cstdint>

namespace librix {

using KeyCode = int16_t;

namespace keys {
constexpr KeyCode None = 0;
constexpr KeyCode Backspace = 8;
constexpr KeyCode Tab = 9;
constexpr KeyCode Enter = 13;
constexpr KeyCode Esc = 27;
constexpr KeyCode F1 = -59;
constexpr KeyCode F2 = -60;
constexpr KeyCode F3 = -61;
constexpr KeyCode F4 = -62;
constexpr KeyCode F5 = -63;
constexpr KeyCode F6 = -64;
constexpr KeyCode F7 = -65;
constexpr KeyCode F8 = -66;
constexpr KeyCode F9 = -67;
constexpr KeyCode F10 = -68;
constexpr KeyCode Home = -71;
constexpr KeyCode Up = -72;
constexpr KeyCode PgUp = -73;
constexpr KeyCode Left = -75;
constexpr KeyCode Right = -77;
constexpr KeyCode End = -79;
constexpr KeyCode Down = -80;
constexpr KeyCode PgDn = -81;
constexpr KeyCode Ins = -82;
constexpr KeyCode Del = -83;
}  // namespace keys

// The key code of Alt with a letter (minus the PC scan code of the letter),
// or 0 for a character that is not a letter.
KeyCode AltLetter(char letter);

}  // namespace librix
