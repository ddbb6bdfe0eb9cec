// Code page 437, the character set of every text the program shows or keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace librix {

// The Unicode code point that shows CP437 byte `b` (0x00 as a blank, the
// control range as the IBM PC glyphs).
char32_t Cp437ToUnicode(uint8_t b);

// The CP437 byte for a Unicode code point, if CP437 has one.
std::optional<uint8_t> UnicodeToCp437(char32_t cp);

// Appends the UTF-8 form of code point `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// A CP437 text translated to UTF-8, byte for byte; form feeds, CR and LF stay
// control characters (for print jobs), every other byte becomes its glyph.
std::string Cp437ToUtf8Text(std::string_view cp437);

// A CP437 text as the screen shows it in UTF-8: every byte is a glyph.
std::string Cp437ToUtf8Glyphs(std::string_view cp437);

// A file name (UTF-8 as the directory has it) in CP437 for the screen: each
// character CP437 has becomes its byte, any other character or stray byte "?".
std::string FileNameToCp437(std::string_view name);

// A UTF-8 text (a command line's) in CP437: each character as the byte that
// shows it, the IBM PC glyphs (☺, ⌂ ...) as their control bytes and a control
// character as itself. Nullopt at the first character CP437 lacks, `lacking`
// then its code point, or at bytes that are no UTF-8, `lacking` then 0.
std::optional<std::string> Utf8ToCp437(std::string_view utf8, char32_t& lacking);

// A plain ASCII stand-in for a CP437 byte, for terminals without UTF-8.
char Cp437ToAscii(uint8_t b);

}  // namespace librix
