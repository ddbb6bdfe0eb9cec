#include "screen/escape_keys.h"

#include <gtest/gtest.h>

namespace librix {
namespace {

// What a terminal sent after the ESC, as it arrived in one go.
EscapeKey Decode(std::u32string_view sent) {
  size_t at = 0;
  return DecodeEscape([&]() -> std::optional<char32_t> {
    if (at < sent.size()) return sent[at++];
    return std::nullopt;
  });
}

struct Case {
  std::u32string sent;  // after the ESC
  KeyCode key;
  std::u32string unread = {};
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string shown;
    for (char32_t ch : c.sent) shown += ch < 0x80 ? static_cast<char>(ch) : '?';
    const EscapeKey got = Decode(c.sent);
    EXPECT_EQ(got.key, c.key) << "ESC " << shown;
    EXPECT_EQ(got.unread, c.unread) << "ESC " << shown;
  }
}

TEST(EscapeKeysTest, KeypadKeysAreTheirCharactersWhateverTheTerminal) {
  Check({
      {U"OM", keys::Enter},  // keypad Enter in application mode
      {U"Op", '0'},
      {U"Oq", '1'},
      {U"Ow", '7'},
      {U"Oy", '9'},
      {U"Oj", '*'},
      {U"Ok", '+'},
      {U"Om", '-'},
      {U"On", '.'},
      {U"Oo", '/'},
      {U"Ol", ','},
      {U"OX", '='},
      {U"O3M", -28},  // Alt with keypad Enter
  });
}

TEST(EscapeKeysTest, CursorAndFunctionKeysInEveryForm) {
  Check({
      {U"[A", keys::Up},       {U"OA", keys::Up},    {U"[B", keys::Down},  {U"[C", keys::Right},
      {U"[D", keys::Left},     {U"[H", keys::Home},  {U"OH", keys::Home},  {U"[1~", keys::Home},
      {U"[7~", keys::Home},    {U"[F", keys::End},   {U"[4~", keys::End},  {U"[8~", keys::End},
      {U"[5~", keys::PgUp},    {U"[6~", keys::PgDn}, {U"[2~", keys::Ins},  {U"[3~", keys::Del},
      {U"OP", keys::F1},       {U"OS", keys::F4},    {U"[11~", keys::F1},  {U"[15~", keys::F5},
      {U"[17~", keys::F6},     {U"[21~", keys::F10}, {U"[23~", keys::F11}, {U"[24~", keys::F12},
      {U"[[A", keys::F1},      {U"[[E", keys::F5},  // the Linux console
      {U"[Z", keys::ShiftTab}, {U"[E", -76},        // keypad 5 without NumLock
  });
}

TEST(EscapeKeysTest, ModifiedKeysGiveThePcCodes) {
  Check({
      {U"[1;2P", -84},       // Shift+F1
      {U"[1;5P", -94},       // Ctrl+F1
      {U"[1;3P", -104},      // Alt+F1
      {U"[24;2~", -136},     // Shift+F12
      {U"[23;3~", -139},     // Alt+F11
      {U"[1;5D", -115},      // Ctrl+Left
      {U"[1;3A", -152},      // Alt+Up
      {U"[1;2A", keys::Up},  // Shift+Up: the PC has no code of its own
      {U"[5;5~", -132},      // Ctrl+PgUp
      {U"O5P", -94},         // Ctrl+F1 in the older form
      {U"[11^", -94},        // rxvt: Ctrl+F1
      {U"[23$", -135},       // rxvt: Shift+F11
      {U"Oa", -141},         // rxvt: Ctrl+Up
      {U"[a", keys::Up},     // rxvt: Shift+Up
      {U"[27;3;49~", -120},  // xterm's modifyOtherKeys: Alt+1
      {U"[97;5u", 1},        // CSI u: Ctrl+A
      {U"[49;3u", -120},     // CSI u: Alt+1
  });
}

TEST(EscapeKeysTest, AltWithAnyPrintableKeyIsAnExtendedKey) {
  Check({
      {U"1", -120},   {U"9", -128},  {U"0", -129},
      {U"!", -120},   {U"-", -130},  {U"=", -131},
      {U"a", -30},    {U"A", -30},   {U"x", -45},
      {U" ", -57},    {U";", -39},   {U"'", -40},
      {U"`", -41},    {U"\\", -43},  {U",", -51},
      {U".", -52},    {U"/", -53},   {U"~", -41},
      {U"@", -121},   {U"^", -125},  {U"\u00e9", keys::AltOther},  // Alt+é
      {U"\r", -28},   {U"\t", -165}, {U"\x7f", -14},
      {U"\x01", -30},               // Ctrl+Alt+A
      {U"[", -26},    {U"O", -24},  // nothing behind them
  });
}

TEST(EscapeKeysTest, EscAloneAndWhatIsNoKey) {
  Check({
      {U"", keys::Esc},
      {U"\x1b", keys::Esc, U"\x1b"},     // Esc twice
      {U"\x1b[B", keys::Esc, U"\x1b"},   // Esc and Down typed ahead: Esc, then Down
      {U"[\r", -26, U"\r"},              // Alt+[, then Enter
      {U"O\x1b", -24, U"\x1b"},          // Alt+O, then Esc
      {U"[99~", keys::None},             // a key nobody knows
      {U"[99;99R", keys::None},          // a cursor position report
      {U"[200~", keys::None},            // a paste bracket
      {U"[M !!", keys::None},            // an X10 mouse report, whole
      {U"[<0;5;5M", keys::None},         // an SGR mouse report
      {U"[I", keys::None},               // focus in
      {U"[1;5", keys::None},             // cut short
      {U"[1\x1b", keys::None, U"\x1b"},  // broken off by the next key
      {U"O", -24},
      {U"OZ", keys::None},
      {U"[" + std::u32string(40, '1') + U"~", keys::None},  // too long to be a key
  });
}

}  // namespace
}  // namespace librix
