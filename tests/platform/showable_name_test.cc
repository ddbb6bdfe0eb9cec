#include "platform/showable_name.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace librix {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

TEST(ShowableNameTest, ControlsAndStrayBytesNeverReachTheTerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UTILS.CAT", "UTILS.CAT"},
      {"CAF\xC3\x89.CAT", "CAF\xC3\x89.CAT"},  // CAFÉ in UTF-8, kept
      {"\xE2\x82\xAC \xF0\x9F\x93\x81 d\xC3\xA9j\xC3\xA0",
       "\xE2\x82\xAC \xF0\x9F\x93\x81 d\xC3\xA9j\xC3\xA0"},
      {"a\\b 'c' \"d\" ~", "a\\b 'c' \"d\" ~"},  // printable ASCII, as it is
      // The window retitled, the screen cleared, red text.
      {"X\x1B]2;owned\x07\x1B[2J\x1B[31m.CAT", "X?]2;owned??[2J?[31m.CAT"},
      {std::string("\0\t\n\r\x7F", 5), "?????"},
      // C1 controls in UTF-8: CSI (U+009B), OSC (U+009D), the first and the last.
      {"A\xC2\x9B"
       "31m\xC2\x9D"
       "0;t\xC2\x80\xC2\x9F.CAT",
       "A?31m?0;t??.CAT"},
      {"\xC2\xA0", "\xC2\xA0"},  // U+00A0, the first character after C1, printable
      // CAFÉ in Latin-1, and a raw 8-bit CSI: bytes of no UTF-8 sequence.
      {"CAF\xC9.CAT", "CAF" + kFffd + ".CAT"},
      {"\x9B"
       "2J",
       kFffd + "2J"},
      // An overlong "/", a surrogate, a code point above U+10FFFF and a cut
      // sequence: each byte replaced.
      {"\xC0\xAF", kFffd + kFffd},
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
      {"ab\xE2\x82", "ab" + kFffd + kFffd},
      {"\xE2\x82\x1B[0m", kFffd + kFffd + "?[0m"},  // a cut sequence does not swallow the ESC
  };
  for (const auto& [name, shown] : cases) {
    EXPECT_EQ(ShowableName(name), shown) << testing::PrintToString(name);
  }
}

// Whether `s` is well-formed UTF-8 without a control character: decoded by
// the code point ranges each length may hold.
bool SafeUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    i += n;
  }
  return true;
}

// Random bytes, biased to the lead and continuation bytes and the controls:
// what comes out is always safe, and safe text goes through unchanged.
TEST(ShowableNameTest, AnyBytesComeOutSafeAndSafeTextStaysAsItIs) {
  std::mt19937 rng(20240315);
  const std::string interesting = "\x1B\x07\x7F\xC2\x9B\x80\xBF\xE2\xED\xF0\xF4\xFF[]";
  for (int round = 0; round < 5000; ++round) {
    std::string bytes;
    const int length = static_cast<int>(rng() % 12);
    for (int i = 0; i < length; ++i) {
      bytes += rng() % 2 ? interesting[rng() % interesting.size()] : static_cast<char>(rng());
    }
    const std::string shown = ShowableName(bytes);
    ASSERT_TRUE(SafeUtf8(shown)) << testing::PrintToString(bytes);
    EXPECT_EQ(ShowableName(shown), shown) << testing::PrintToString(bytes);
    if (SafeUtf8(bytes)) {
      EXPECT_EQ(shown, bytes) << testing::PrintToString(bytes);
    }
  }
  // Every printable code point of the first planes, encoded on its own.
  for (char32_t cp = 0x20; cp < 0x20000; ++cp) {
    if ((cp >= 0x7F && cp <= 0x9F) || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    std::string one;
    AppendUtf8(one, cp);
    ASSERT_EQ(ShowableName(one), one) << static_cast<uint32_t>(cp);
  }
}

}  // namespace
}  // namespace librix
