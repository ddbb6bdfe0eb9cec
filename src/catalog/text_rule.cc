#include "catalog/text_rule.h"

#include <array>

#include "catalog/field_search.h"

namespace librix {
namespace {

// The case pairs of code page 437 beyond ASCII: small letter, capital.
constexpr std::array<std::array<uint8_t, 2>, 8> kAccentedPairs = {{
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
}};

constexpr std::array<uint8_t, 256> kFold = [] {
  std::array<uint8_t, 256> fold{};
  for (size_t b = 0; b < fold.size(); ++b) fold[b] = static_cast<uint8_t>(b);
  for (size_t b = 'a'; b <= 'z'; ++b) fold[b] = static_cast<uint8_t>(b - 'a' + 'A');
  for (const auto& [small, capital] : kAccentedPairs) fold[small] = capital;
  return fold;
}();

constexpr std::array<bool, 256> kWord = [] {
  std::array<bool, 256> word{};
  for (size_t b = '0'; b <= '9'; ++b) word[b] = true;
  for (size_t b = 'A'; b <= 'Z'; ++b) word[b] = true;
  for (size_t b = 'a'; b <= 'z'; ++b) word[b] = true;
  word['_'] = true;
  for (size_t b = 0x80; b <= 0x9A; ++b) word[b] = true;
  for (size_t b = 0xA0; b <= 0xA5; ++b) word[b] = true;
  word[0xE1] = true;
  return word;
}();

uint8_t ByteAt(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// The first place at or after `from` where the text lies, or npos.
size_t NextPlace(std::string_view text, std::string_view in, size_t from, bool folded) {
  if (!folded) return in.find(text, from);
  if (text.size() > in.size()) return std::string_view::npos;
  const size_t last = in.size() - text.size();
  if (text.empty()) return from <= last ? from : std::string_view::npos;
  const uint8_t first = ByteAt(text, 0);
  for (size_t at = from; at <= last; ++at) {
    if (kFold[ByteAt(in, at)] == first && FoldsTo(in.data() + at, text)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

uint8_t FoldCase(uint8_t b) { return kFold[b]; }

bool FoldsTo(const char* at, std::string_view folded) {
  for (size_t j = 0; j < folded.size(); ++j) {
    if (kFold[static_cast<uint8_t>(at[j])] != ByteAt(folded, j)) return false;
  }
  return true;
}

std::string FoldedText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kFold[static_cast<uint8_t>(c)]);
  return out;
}

bool FoldingKeeps(std::string_view text) {
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (kFold[b] != b) return false;
    // A capital is the fold of its small letter: folding the catalog could
    // turn that letter into this byte.
    if (b >= 'A' && b <= 'Z') return false;
    for (const auto& pair : kAccentedPairs) {
      if (pair[1] == b) return false;
    }
  }
  return true;
}

bool IsWordByte(uint8_t b) { return kWord[b]; }

bool TextFound(std::string_view text, std::string_view in, TextRule rule) {
  if (!rule.wholeWord) {
    if (!rule.ignoreCase) return TextOccurs(text, in);
    return NextPlace(text, in, 0, true) != std::string_view::npos;
  }
  for (size_t at = NextPlace(text, in, 0, rule.ignoreCase); at != std::string_view::npos;
       at = NextPlace(text, in, at + 1, rule.ignoreCase)) {
    const size_t after = at + text.size();
    if ((at == 0 || !kWord[ByteAt(in, at - 1)]) &&
        (after == in.size() || !kWord[ByteAt(in, after)])) {
      return true;
    }
  }
  return false;
}

}  // namespace librix
