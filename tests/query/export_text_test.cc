// Every CP437 byte reaches text, CSV and JSON as its character, in runs of
// plain ASCII and between them, wherever it stands in a field.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/cp437.h"
#include "query/formatters.h"
#include "support/flow.h"
#include "support/query_run.h"

namespace librix {
namespace {

// Byte b between plain letters, alone, and at both ends of a field.
std::string Around(uint8_t b) {
  const std::string one(1, static_cast<char>(b));
  return one + "ab" + one + one + "cd ef" + one;
}

std::string Glyph(uint8_t b, bool controlsAsThemselves) {
  std::string out;
  if (controlsAsThemselves && (b < 0x20 || b == 0x7F)) {
    out += static_cast<char>(b);
  } else {
    AppendUtf8(out, Cp437ToUnicode(b));
  }
  return out;
}

std::string Expected(uint8_t b, bool controlsAsThemselves) {
  const std::string g = Glyph(b, controlsAsThemselves);
  return g + "ab" + g + g + "cd ef" + g;
}

TEST(ExportTextTest, EveryByteInEveryFormat) {
  for (int value = 0; value < 256; ++value) {
    const auto b = static_cast<uint8_t>(value);
    SCOPED_TRACE(value);
    const std::string text = Around(b);
    // Text: every byte a glyph, but a line end stays one.
    EXPECT_EQ(CatalogText(text, TextEncoding::kUtf8), b == '\n' ? text : Expected(b, false));
    EXPECT_EQ(CatalogText(text, TextEncoding::kRaw), text);

    EntryFields f;
    f.catalog = "A.CAT";
    f.title = text;
    f.description = text + "\n" + text;
    // JSON: the same characters back, controls as themselves; no control
    // byte or DEL in the line itself.
    const std::string line = JsonLine(f);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const auto c = static_cast<uint8_t>(line[i]);
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << i;
    }
    const nlohmann::json j = nlohmann::json::parse(line);
    EXPECT_EQ(j["title"], Expected(b, true));
    EXPECT_EQ(j["description"], Expected(b, true) + "\n" + Expected(b, true));

    // CSV: quoted where a comma, a quote or a line end is, quotes doubled.
    std::string title = CatalogText(text, TextEncoding::kUtf8);
    std::string description = CatalogText(f.description, TextEncoding::kUtf8);
    const auto quoted = [](const std::string& t) {
      if (t.find_first_of(",\"\r\n") == std::string::npos) return t;
      std::string q = "\"";
      for (char c : t) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      return q + "\"";
    };
    const std::string row = CsvRow(f, TextEncoding::kUtf8);
    EXPECT_TRUE(row.ends_with("," + quoted(title) + ",," + quoted(description) + "\r\n")) << row;
    const std::string raw = CsvRow(f, TextEncoding::kRaw);
    EXPECT_TRUE(raw.ends_with("," + quoted(text) + ",," + quoted(f.description) + "\r\n")) << raw;
  }
}

// An entry's fields are its own, whatever the entries before it held: one
// after a richer one is written as it is alone.
TEST(ExportTextTest, AnEntryAfterARicherOneIsWrittenAsAlone) {
  const std::string rich = test::CrLf({
      "[72000,2002]    Lib: 12",
      "MODEM2.ZIP/Bin  Bytes:  99999, Count:  150, 15-Mar-92",
      "",
      "  Title   : Modem setup strings",
      "  Keywords: MODEM HAYES",
      "            INIT STRINGS",
      "            MORE WORDS",
      "",
      "  First line, \"quoted\".",
      "",
      "  Third line.",
  });
  const std::string plain = test::CrLf({
      "[70000,1001]    Lib:  2",
      "NOTES",
      "",
      "  Title   :",
      "  Keywords:",
  });
  test::TempDir both, alone;
  both.Write("F.CAT", "Library catalog\r\n" + rich + plain);
  alone.Write("F.CAT", "Library catalog\r\n" + plain);
  for (const char* format : {"json", "csv", "text", "cat"}) {
    SCOPED_TRACE(format);
    const std::string one = test::RunQueryIn(alone.path(), {"--format", format, "F.CAT"}).out;
    const std::string two = test::RunQueryIn(both.path(), {"--format", format, "F.CAT"}).out;
    ASSERT_FALSE(one.empty());
    EXPECT_TRUE(
        two.ends_with(std::string(format) == "csv" ? one.substr(one.find("\r\n") + 2) : one))
        << two;
  }
}

}  // namespace
}  // namespace librix
