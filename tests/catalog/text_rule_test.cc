// The comparisons of librix-query's -i and -w: the fold of code page 437's
// letters, the word bytes, and where a text counts as found.
#include "catalog/text_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace librix {
namespace {

TEST(TextRuleTest, FoldingTurnsEachSmallLetterOfAPairIntoItsCapitalAndNothingElse) {
  // Small letter, capital: ASCII, then ç ü é ä å æ ö ñ.
  std::string small = "abcdefghijklmnopqrstuvwxyz\x87\x81\x82\x84\x86\x91\x94\xA4";
  std::string capital = "ABCDEFGHIJKLMNOPQRSTUVWXYZ\x80\x9A\x90\x8E\x8F\x92\x99\xA5";
  EXPECT_EQ(FoldedText(small), capital);
  EXPECT_EQ(FoldedText(capital), capital);
  int changed = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    if (FoldCase(byte) != byte) {
      ++changed;
      EXPECT_NE(small.find(static_cast<char>(byte)), std::string::npos) << b;
    }
    // The fold of a byte is its own fold: folded texts compare as they are.
    EXPECT_EQ(FoldCase(FoldCase(byte)), FoldCase(byte)) << b;
  }
  EXPECT_EQ(changed, static_cast<int>(small.size()));
  // Letters without a pair in the code page (â, ß, ÿ) stay as they are.
  EXPECT_EQ(FoldedText("\x83\xE1\x98"), "\x83\xE1\x98");
}

TEST(TextRuleTest, FoldingKeepsOnlyTextsWithoutALetterOfAPair) {
  EXPECT_TRUE(FoldingKeeps("1,000 [70000"));
  EXPECT_TRUE(FoldingKeeps("\x83\xE1"));
  EXPECT_TRUE(FoldingKeeps(""));
  for (const char* text : {"a", "Z", "1A", "\x90", "\x82", "\xA5"}) {
    EXPECT_FALSE(FoldingKeeps(text)) << text;
  }
}

TEST(TextRuleTest, WhereATextIsFound) {
  const TextRule plain;
  const TextRule folded{true, false};
  const TextRule word{false, true};
  const TextRule both{true, true};
  const struct {
    const char* text;
    const char* in;
    TextRule rule;
    bool found;
  } cases[] = {
      {"MODEM", "a Modem here", plain, false},
      {"MODEM", "a Modem here", folded, true},
      {"CAF\x90", "caf\x82", folded, true},
      {"CAF\x90", "caf\x82", plain, false},
      {"modem", "zmodem", word, false},
      {"modem", "modem", word, true},
      {"modem", "(modem)", word, true},
      {"modem", "modem_x", word, false},
      {"modem", "zmodem, modem", word, true},  // a later place
      {"modem", "modem\x82", word, false},     // é is a letter
      {"modem", "modem\xA8", word, true},      // ¿ is not
      {"MODEM", "zmodem Modem.", both, true},
      {"1", " 12", word, false},
      {"1", " 1 ", word, true},
      {"", "anything", plain, true},
      {"", "", word, true},
      {"", "ab", word, false},
      {"ab", "a", folded, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextFound(c.text, c.in, c.rule), c.found)
        << '"' << c.text << "\" in \"" << c.in << "\" " << c.rule.ignoreCase << c.rule.wholeWord;
  }
}

}  // namespace
}  // namespace librix
