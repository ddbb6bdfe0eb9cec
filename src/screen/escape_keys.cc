#include "screen/escape_keys.h"

#include <vector>

#include "platform/cp437.h"

namespace librix {
namespace {

constexpr size_t kLongestSequence = 32;

using Next = std::function<std::optional<char32_t>()>;

// xterm's modifier parameter: 1 + a bit each for Shift, Alt, Ctrl (and Meta,
// taken as Alt).
Modifiers FromParameter(int value) {
  Modifiers mods;
  if (value < 2) return mods;
  const int bits = value - 1;
  mods.shift = (bits & 1) != 0;
  mods.alt = (bits & 2) != 0 || (bits & 8) != 0;
  mods.ctrl = (bits & 4) != 0;
  return mods;
}

// A character key with modifiers: Alt makes any of them an extended key,
// Ctrl a letter its control code.
KeyCode CharacterKey(char32_t ch, Modifiers mods) {
  if (mods.alt) return AltKey(ch);
  if (ch == '\r' || ch == '\n') return keys::Enter;
  if (ch == '\t') return mods.shift ? keys::ShiftTab : keys::Tab;
  if (ch == 127 || ch == 8) return keys::Backspace;
  if (ch == 27) return keys::Esc;
  if (mods.ctrl && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) {
    return static_cast<KeyCode>(ch & 0x1F);
  }
  if (ch < ' ') return static_cast<KeyCode>(ch);
  const std::optional<uint8_t> byte = UnicodeToCp437(ch);
  return byte ? static_cast<KeyCode>(*byte) : keys::None;
}

// The keys of "ESC [ n ~" by n (VT220 and xterm; rxvt ends the same with
// "$", "^" or "@").
std::optional<NamedKey> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return NamedKey::kHome;
    case 2:
      return NamedKey::kIns;
    case 3:
      return NamedKey::kDel;
    case 4:
    case 8:
      return NamedKey::kEnd;
    case 5:
      return NamedKey::kPgUp;
    case 6:
      return NamedKey::kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<NamedKey>(static_cast<int>(NamedKey::kF6) + n - 17);
    case 23:
      return NamedKey::kF11;
    case 24:
      return NamedKey::kF12;
    default:
      return std::nullopt;
  }
}

// The keys that end in a letter, in both the ESC [ and the ESC O forms.
std::optional<NamedKey> LetterKey(char32_t final) {
  switch (final) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'E':
    case 'G':
      return NamedKey::kCentre;
    case 'P':
      return NamedKey::kF1;
    case 'Q':
      return NamedKey::kF2;
    case 'R':
      return NamedKey::kF3;
    case 'S':
      return NamedKey::kF4;
    default:
      return std::nullopt;
  }
}

// rxvt's modified cursor keys: "ESC [ a" is Shift+Up, "ESC O a" Ctrl+Up.
std::optional<NamedKey> RxvtArrow(char32_t final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  return LetterKey(final - 'a' + 'A');
}

// The parameters of a sequence: numbers split at ";" (an empty one is 0).
struct Parameters {
  std::vector<int> values;
  bool privateMarker = false;  // "<", "=", ">" or "?": not a key
  int At(size_t i, int otherwise) const { return i < values.size() ? values[i] : otherwise; }
};

Parameters ParseParameters(const std::u32string& text) {
  Parameters p;
  if (text.empty()) return p;
  if (text[0] >= '<' && text[0] <= '?') p.privateMarker = true;
  int value = 0;
  for (char32_t c : text) {
    if (c >= '0' && c <= '9') {
      value = value < 10000 ? value * 10 + static_cast<int>(c - '0') : value;
    } else if (c == ';' || c == ':') {
      p.values.push_back(value);
      value = 0;
    }
  }
  p.values.push_back(value);
  return p;
}

EscapeKey Key(KeyCode key) { return EscapeKey{key, {}}; }

// ESC [ has been read.
EscapeKey DecodeCsi(const Next& next) {
  const std::optional<char32_t> first = next();
  if (!first) return Key(AltKey('['));
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (*first == '[') {
    const std::optional<char32_t> letter = next();
    if (letter && *letter >= 'A' && *letter <= 'E') {
      return Key(PcKeyCode(static_cast<NamedKey>(*letter - 'A'), {}));
    }
    return Key(keys::None);
  }
  if (*first < 0x20 || *first > 0x7E) return EscapeKey{AltKey('['), {*first}};

  // Read to the final character, so that no part of a sequence is taken
  // for typed characters, however strange the sequence.
  std::u32string params;
  bool malformed = false;  // too long, or parameters after an intermediate
  bool intermediate = false;
  std::optional<char32_t> c = first;
  for (;;) {
    if (!c) return Key(keys::None);  // cut short
    // rxvt ends its Shift forms with "$", which is no final character to
    // others; no key of theirs has it.
    if ((*c >= 0x40 && *c <= 0x7E) || *c == '$') break;
    if (*c >= 0x30 && *c <= 0x3F) {
      if (intermediate || params.size() >= kLongestSequence) malformed = true;
      if (!malformed) params += *c;
    } else if (*c >= 0x20 && *c <= 0x2F) {
      intermediate = true;
    } else {
      return EscapeKey{keys::None, {*c}};  // not a sequence: that character starts the next key
    }
    c = next();
  }
  if (malformed) return Key(keys::None);
  const char32_t final = *c;
  if (final == 'M' && params.empty()) {
    // An X10 mouse report: three bytes follow.
    for (int i = 0; i < 3; ++i) next();
    return Key(keys::None);
  }
  const Parameters p = ParseParameters(params);
  if (p.privateMarker || intermediate) return Key(keys::None);
  const Modifiers mods = FromParameter(p.At(1, 1));

  if (const std::optional<NamedKey> key = LetterKey(final)) {
    // A number other than 1 before the modifier makes it another report
    // (a cursor position is ESC [ row ; column R).
    if (p.At(0, 1) > 1) return Key(keys::None);
    return Key(PcKeyCode(*key, mods));
  }
  if (final == 'Z') return Key(PcKeyCode(NamedKey::kTab, Modifiers{.shift = true}));
  if (const std::optional<NamedKey> key = RxvtArrow(final)) {
    return Key(PcKeyCode(*key, Modifiers{.shift = true}));
  }
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const int n = p.At(0, 0);
    if (n == 27 && final == '~') {
      // xterm's modifyOtherKeys: ESC [ 27 ; modifier ; character ~
      return Key(CharacterKey(static_cast<char32_t>(p.At(2, 0)), mods));
    }
    Modifiers rxvt = mods;
    if (final == '$' || final == '@') rxvt.shift = true;
    if (final == '^' || final == '@') rxvt.ctrl = true;
    if (const std::optional<NamedKey> key = TildeKey(n)) return Key(PcKeyCode(*key, rxvt));
    return Key(keys::None);
  }
  if (final == 'u' && !p.values.empty()) {
    // The "CSI u" form: ESC [ character ; modifier u
    return Key(CharacterKey(static_cast<char32_t>(p.At(0, 0)), mods));
  }
  return Key(keys::None);
}

// The application keypad's characters after ESC O.
std::optional<char> KeypadCharacter(char32_t final) {
  if (final >= 'p' && final <= 'y') return static_cast<char>('0' + (final - 'p'));
  switch (final) {
    case 'j':
      return '*';
    case 'k':
      return '+';
    case 'l':
      return ',';
    case 'm':
      return '-';
    case 'n':
      return '.';
    case 'o':
      return '/';
    case 'X':
      return '=';
    default:
      return std::nullopt;
  }
}

// ESC O has been read.
EscapeKey DecodeSs3(const Next& next) {
  std::optional<char32_t> c = next();
  if (!c) return Key(AltKey('O'));
  if (*c < 0x20 || *c > 0x7E) return EscapeKey{AltKey('O'), {*c}};
  // Some terminals put a modifier between ESC O and the letter (ESC O 5 P).
  std::u32string params;
  while (c && ((*c >= '0' && *c <= '9') || *c == ';')) {
    if (params.size() < kLongestSequence) params += *c;
    c = next();
  }
  if (!c || params.size() >= kLongestSequence) return Key(keys::None);
  const char32_t final = *c;
  const Parameters p = ParseParameters(params);
  const Modifiers mods = FromParameter(p.values.empty() ? 1 : p.values.back());
  // The keypad's Enter, Tab and characters; held modifiers other than Alt
  // change nothing there.
  if (final == 'M') return Key(CharacterKey('\r', Modifiers{.alt = mods.alt}));
  if (final == 'I') return Key(CharacterKey('\t', Modifiers{.alt = mods.alt}));
  if (const std::optional<char> ch = KeypadCharacter(final)) {
    return Key(CharacterKey(static_cast<char32_t>(*ch), Modifiers{.alt = mods.alt}));
  }
  if (const std::optional<NamedKey> key = LetterKey(final)) return Key(PcKeyCode(*key, mods));
  if (const std::optional<NamedKey> key = RxvtArrow(final)) {
    return Key(PcKeyCode(*key, Modifiers{.alt = mods.alt, .ctrl = true}));
  }
  return Key(keys::None);
}

}  // namespace

EscapeKey DecodeEscape(const Next& next) {
  const std::optional<char32_t> c = next();
  if (!c) return Key(keys::Esc);
  if (*c == '[') return DecodeCsi(next);
  if (*c == 'O') return DecodeSs3(next);
  // Esc pressed twice, or Esc and a key typed ahead: never one key, although
  // rxvt sends Alt with a cursor key so (ESC ESC [ A); a typed-ahead Esc and
  // arrow would act as Alt and the arrow.
  if (*c == 27) return EscapeKey{keys::Esc, {27}};
  return Key(AltKey(*c));
}

}  // namespace librix
