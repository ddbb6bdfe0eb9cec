/*
 * Translates text between code page 437 and Unicode, UTF-8 or plain ASCII. Two tables give the
 * glyphs of the control range and of the upper half; printable ASCII stands for itself. The
 * functions that produce UTF-8 look up each byte with Cp437ToUnicode and encode it with
 * AppendUtf8. The opposite direction decodes UTF-8 and searches the tables, and there
 * FileNameToCp437 puts "?" for what it cannot translate, while Utf8ToCp437 gives up with nullopt.
 */
#include "platform/cp437.h"

#include <array>

namespace librix {
namespace {

// 0x00-0x1F as the IBM PC shows them (0x00 as a blank).
constexpr std::array<char32_t, 32> kLow = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by the byte minus 0x80, so the position of an entry is its meaning. UnicodeToCp437
// searches the same table backwards and finds exact code points only, not lookalikes.
constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

char32_t Cp437ToUnicode(uint8_t b) {
  if (b < 0x20) return kLow[b];
  if (b < 0x7F) return b;
  // 0x7F lies between the two tables and shows as the house glyph.
  if (b == 0x7F) return 0x2302;
  return kHigh[b - 0x80];
}

// Glyphs of the control range are not found here: U+263A gives nullopt although byte 0x01 shows
// it. FileNameToCp437 relies on this to keep control bytes out of its result; Utf8ToCp437 looks
// those glyphs up itself.
std::optional<uint8_t> UnicodeToCp437(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not end.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (kHigh[b - 0x80] == cp) return static_cast<uint8_t>(b);
  }
  return std::nullopt;
}

// The lead byte tells the length and each further byte carries 6 bits: U+2502 becomes E2 94 82.
// The code point is not checked, so callers must pass a valid one.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8Text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    // Kept as they are because the printer needs them for page and line ends; through the table a
    // form feed would print as U+2640. A tab is not among them and becomes its glyph.
    if (b == 0x0C || b == 0x0D || b == 0x0A) {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out;
}

std::string Cp437ToUtf8Glyphs(std::string_view cp437) {
  std::string out;
  // Only a lower bound, since one CP437 byte can take up to three bytes in UTF-8.
  out.reserve(cp437.size());
  for (char c : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string FileNameToCp437(std::string_view name) {
  std::string out;
  size_t i = 0;
  while (i < name.size()) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b < 0x80) {
      // A control byte would otherwise appear on the screen as one of the low glyphs.
      out += (b < 0x20 || b == 0x7F) ? '?' : static_cast<char>(b);
      ++i;
      continue;
    }
    // 0 marks a continuation byte without a lead byte, which makes the sequence invalid below.
    const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    char32_t cp = length == 4 ? (b & 0x07) : length == 3 ? (b & 0x0F) : (b & 0x1F);
    bool valid = length > 0 && i + static_cast<size_t>(length) <= name.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(name[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // Only one byte is skipped, so the scan picks up again at the next character: C3 41 gives
    // "?A", without losing the A.
    if (!valid) {
      out += '?';
      ++i;
      continue;
    }
    // C3 A9 decodes to U+00E9 and becomes the single byte 0x82.
    const std::optional<uint8_t> byte = UnicodeToCp437(cp);
    out += byte ? static_cast<char>(*byte) : '?';
    i += static_cast<size_t>(length);
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8, char32_t& lacking) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      // Control characters pass unchanged, so a byte 0x01 and the glyph U+263A give the same
      // result.
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Well-formed UTF-8 only: no overlong form, no surrogate, nothing beyond U+10FFFF.
    const size_t length = b >= 0xC2 && b <= 0xDF   ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
    char32_t cp = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    bool valid = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    // The lead byte alone does not settle these cases: E0 80 80 has the right shape but decodes to
    // 0, which belongs in one byte.
    valid = valid && !(length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
            !(length == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (!valid) {
      // 0 is free to mean malformed input, since U+0000 is taken by the ASCII branch and is never
      // lacking.
      lacking = 0;
      return std::nullopt;
    }
    std::optional<uint8_t> byte = UnicodeToCp437(cp);
    // Starts at 1 because entry 0 is a blank, which UnicodeToCp437 has already matched as 0x20.
    // U+00B6 is found here as 0x14.
    for (uint8_t low = 0x01; !byte && low < 0x20; ++low) {
      if (kLow[low] == cp) byte = low;
    }
    if (!byte && cp == Cp437ToUnicode(0x7F)) byte = 0x7F;
    if (!byte) {
      lacking = cp;
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
    i += length;
  }
  return out;
}

// Gives exactly one character for each byte, so columns and frames keep their positions.
char Cp437ToAscii(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) return static_cast<char>(b);
  switch (b) {
    case 0x18:
      return '^';
    case 0x19:
      return 'v';
    case 0x1A:
      return '>';
    case 0x1B:
      return '<';
    case 0x10:
      return '>';
    case 0x11:
      return '<';
    case 0xF2:
      return '>';
    case 0xF3:
      return '<';
    case 0xFB:
      return '*';
    // Single and double lines share one character, as do their corners below; tees and crossings
    // have no case and become "?".
    case 0xC4:
    case 0xCD:
      return '-';
    case 0xB3:
    case 0xBA:
      return '|';
    case 0xC9:
    case 0xBB:
    case 0xC8:
    case 0xBC:
    case 0xDA:
    case 0xBF:
    case 0xC0:
    case 0xD9:
      return '+';
    default:
      break;
  }
  // 0x00 is a blank here as it is in Cp437ToUnicode.
  return b == 0 ? ' ' : '?';
}

}  // namespace librix
