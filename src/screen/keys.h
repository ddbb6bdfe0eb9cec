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
constexpr KeyCode ShiftTab = -15;
constexpr KeyCode F11 = -133;
constexpr KeyCode F12 = -134;
// Alt with a character that no key of the US PC layout gives (Alt+é): an
// extended key all the same, with a code no PC key has.
constexpr KeyCode AltOther = -255;
}  // namespace keys

// The key code of Alt with a letter (minus the PC scan code of the letter),
// or 0 for a character that is not a letter.
KeyCode AltLetter(char letter);

// The key code of Alt with the key that types `ch` (Alt+1 is -120, Alt+A
// -30, Alt+Enter -28): an extended key for every printable character, Enter,
// Tab, Backspace and Esc; 0 for any other control character.
KeyCode AltKey(char32_t ch);

// The keys of a PC keyboard that send extended codes, as terminals name them.
// clang-format off
enum class NamedKey {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kCentre, kRight, kEnd, kDown, kPgDn, kIns, kDel,
  kTab,
};
// clang-format on

// The modifier keys held with a key.
struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The key code a PC keyboard gives for `key` with `mods` held: Alt over Ctrl
// over Shift, as the PC does (Shift+F1 is -84, Ctrl+Left -115, Alt+F12 -140);
// a modifier the PC has no code for is dropped (Shift+Up is Up). Tab alone is
// the character 9.
KeyCode PcKeyCode(NamedKey key, Modifiers mods);

}  // namespace librix
