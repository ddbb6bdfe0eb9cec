// How librix-query compares a search text with an entry's text, beside the
// byte-for-byte containment of librix's own searches: with the letter case
// of both sides folded, and only as a whole word.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace librix {

struct TextRule {
  // Letters compared without their case: a to z, and the accented letters of
  // code page 437 that have a case pair (Ç ü é ä å æ ö ñ and their capitals).
  // The search text must be folded already (FoldedText).
  bool ignoreCase = false;
  // The text only where neither the byte before it nor the byte after it is
  // a word byte (IsWordByte); the ends of the searched text count as no word
  // byte.
  bool wholeWord = false;

  // Whether the rule is byte-for-byte containment, as in librix.
  bool Plain() const { return !ignoreCase && !wholeWord; }
};

// The byte `b` with its letter case folded: each letter of a case pair as
// its capital, every other byte as it is.
uint8_t FoldCase(uint8_t b);

// `text` with every byte folded.
std::string FoldedText(std::string_view text);

// Whether the bytes at `at` (as many as `folded` holds) fold to `folded`.
bool FoldsTo(const char* at, std::string_view folded);

// Whether folding leaves every byte of `text` as it is (it holds no letter
// with a case pair), so that the folded comparison finds it exactly where the
// byte-for-byte one does.
bool FoldingKeeps(std::string_view text);

// A byte of a word: the letters and digits of ASCII, "_", and the letters of
// code page 437 (0x80 to 0x9A, 0xA0 to 0xA5 and ß, 0xE1).
bool IsWordByte(uint8_t b);

// Whether `text` occurs in `in` by `rule`. An empty text occurs everywhere
// (as a whole word, only where no word byte stands on either side).
bool TextFound(std::string_view text, std::string_view in, TextRule rule);

}  // namespace librix
