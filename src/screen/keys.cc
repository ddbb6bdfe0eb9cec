#include "screen/keys.h"

#include <array>
#include <cstddef>

namespace librix {
namespace {

// PC scan codes of the letters A to Z.
constexpr std::array<int16_t, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};

// The scan code of the US-layout key that types each printable ASCII
// character from the blank on (the shifted character on the same key as the
// plain one: "!" is the key of "1"); letters come from kLetterScan.
// clang-format off
constexpr std::array<int16_t, 95> kPrintableScan = {
    57,  120, 40,  122, 123, 124, 126, 40,  128, 129, 127, 131, 51,  130, 52,  53,   //  !"#$%&'()*+,-./
    129, 120, 121, 122, 123, 124, 125, 126, 127, 128, 39,  39,  51,  131, 52,  53,   // 0-9:;<=>?
    121, 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // @A-O
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   26,  43,  27,  125, 130,  // P-Z[\]^_
    41,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // `a-o
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   26,  43,  27,  41,         // p-z{|}~
};
// clang-format on

// Scan codes of a key plain and with Shift, Ctrl and Alt (0: the PC has none).
struct PcCodes {
  int16_t plain, shift, ctrl, alt;
};
constexpr std::array<PcCodes, 24> kNamedScan = {{
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 0, 119, 151},  {72, 0, 141, 152},  {73, 0, 132, 153},    {75, 0, 115, 155},
    {76, 0, 143, 0},    {77, 0, 116, 157},  {79, 0, 117, 159},    {80, 0, 145, 160},
    {81, 0, 118, 161},  {82, 0, 146, 162},  {83, 0, 147, 163},    {0, 15, 148, 165},
}};

}  // namespace

KeyCode AltLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return keys::None;
  return static_cast<KeyCode>(-kLetterScan[letter - 'A']);
}

KeyCode AltKey(char32_t ch) {
  switch (ch) {
    case 27:
      return -1;
    case '\r':
    case '\n':
      return -28;
    case '\t':
      return -165;
    case 8:
    case 127:
      return -14;
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) return AltLetter(static_cast<char>('A' + ch - 1));  // Ctrl+Alt+letter
  if (ch < ' ') return keys::None;
  if (ch < 127) {
    const KeyCode letter = AltLetter(static_cast<char>(ch));
    return letter != keys::None ? letter : static_cast<KeyCode>(-kPrintableScan[ch - ' ']);
  }
  if (ch < 0xA0) return keys::None;  // the C1 controls
  return keys::AltOther;
}

KeyCode PcKeyCode(NamedKey key, Modifiers mods) {
  const PcCodes& codes = kNamedScan[static_cast<size_t>(key)];
  int16_t scan = 0;
  if (mods.alt) scan = codes.alt;
  if (scan == 0 && mods.ctrl) scan = codes.ctrl;
  if (scan == 0 && mods.shift) scan = codes.shift;
  if (scan == 0) scan = codes.plain;
  if (scan == 0) return keys::Tab;
  return static_cast<KeyCode>(-scan);
}

}  // namespace librix
