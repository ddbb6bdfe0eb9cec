// Fields of an entry and the CSV, JSON and text forms, on records built here.
#include "query/formatters.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "query/entry_fields.h"

namespace librix {
namespace {

// Checks how an entry's lines become fields and how those fields are written as CSV, JSON, SQL,
// tab-separated and plain text. Decorated makes the record that a catalog pass would otherwise
// supply, and ExtractFields combines it with the entry's full lines into the EntryFields that the
// row writers take. TextEntry works from the record and the lines directly. Later tests fill
// EntryFields by hand to place awkward bytes where they want them. Expected strings are exact to
// the byte, so a change of column order, quoting or line end shows up here.
CatalogRecord Decorated(const std::vector<std::string>& lines) {
  CatalogRecord r;
  // The record has 14 slots, so what a longer entry holds beyond them is found only in the lines
  // passed beside it.
  for (size_t k = 0; k < lines.size() && k < 14; ++k) {
    std::string s = lines[k].substr(0, 79);
    // Slots are padded to the full 79 columns, which lets a test write decorations at fixed
    // columns past the end of the text.
    s.resize(79, ' ');
    r.lines[k] = s;
  }
  // These values are fixed and not parsed from the lines: an entry whose header says "Lib: 7"
  // still gets library 1. The average suits the sample, as 3909 / 20 is 195 in whole numbers.
  r.libraryNumber = 1;
  r.dateText = "26-Oct-91";
  r.weeksOld = 20;
  r.avgPerWeek = 195;
  return r;
}

// The blanks after LIBRARY and the blank lines at the end are there to be dropped on output; the
// blank line inside the description is there to be kept. \x9B is the cent sign in CP437 and the
// sample's one byte outside ASCII.
const std::vector<std::string> kSample = {
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : AUTOSIG Version 6.8b: CIS \"communications\", program",
    "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES",
    "            LIBRARY  ",
    "",
    "  AUTOSIG version 6.8B executable program file.",
    "",
    "  Self- extracting file \x9B 5.",
    "    ",
    "",
};

TEST(EntryFieldsTest, SampleEntry) {
  const EntryFields f = ExtractFields(Decorated(kSample), kSample, "dir/UTILS.CAT");
  EXPECT_EQ(f.catalog, "dir/UTILS.CAT");
  EXPECT_EQ(f.library, 1);
  EXPECT_EQ(f.file, "ATO68B.EXE");
  EXPECT_EQ(f.type, "Bin");
  EXPECT_EQ(f.user, "70000,1001");
  EXPECT_EQ(f.date, "26-Oct-91");
  EXPECT_EQ(f.bytes, 133248);
  EXPECT_EQ(f.count, 3909);
  EXPECT_EQ(f.weeks, 20);
  EXPECT_EQ(f.avgPerWeek, 195);
  EXPECT_EQ(f.title, "AUTOSIG Version 6.8b: CIS \"communications\", program");
  // The continuation line is joined with a single blank and its trailing blanks are gone.
  EXPECT_EQ(f.keywords, "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES LIBRARY");
  // The description loses its indent of two blanks and the blank lines at its end, and its lines
  // are joined with "\n".
  EXPECT_EQ(f.description,
            "AUTOSIG version 6.8B executable program file.\n\nSelf- extracting file \x9B 5.");
}

TEST(EntryFieldsTest, ShortAndOddEntries) {
  // No "/": the first 10 characters are the name; nothing after the header.
  const std::vector<std::string> bare = {"[1,2]Lib: 7", "LONGFILENAME.ZIP Bytes:"};
  EntryFields f = ExtractFields(Decorated(bare), bare, "A.CAT");
  EXPECT_EQ(f.user, "1,2");
  EXPECT_EQ(f.file, "LONGFILENA");
  EXPECT_EQ(f.type, "");
  EXPECT_EQ(f.title, "");
  EXPECT_EQ(f.keywords, "");
  EXPECT_EQ(f.description, "");

  // Lines past the 14 slots and past column 79 are exported whole.
  std::vector<std::string> tall(kSample.begin(), kSample.begin() + 7);
  for (int i = 1; i <= 10; ++i)
    tall.push_back("  line " + std::to_string(i) + std::string(80, '.'));
  f = ExtractFields(Decorated(tall), tall, "A.CAT");
  EXPECT_EQ(f.description.substr(0, 9), "line 1...");
  EXPECT_NE(f.description.find("line 10" + std::string(80, '.')), std::string::npos);
}

TEST(FormattersTest, CsvQuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvField("plain text"), "plain text");
  EXPECT_EQ(CsvField(""), "");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
  // A carriage return alone is enough to require quotes, as a reader may take it for the end of
  // the row.
  EXPECT_EQ(CsvField("cr\r"), "\"cr\r\"");
}

TEST(FormattersTest, CsvRowOfTheSample) {
  const EntryFields f = ExtractFields(Decorated(kSample), kSample, "UTILS.CAT");
  EXPECT_EQ(CsvHeaderRow(),
            "catalog,library,file,type,user,date,date_iso,bytes,count,weeks,avg_per_week,title,"
            "keywords,description\r\n");
  // The row ends in "\r\n" while line ends inside the quoted description stay "\n". The uploader
  // is quoted because of its comma, and date_iso is worked out from the date text.
  EXPECT_EQ(
      CsvRow(f, TextEncoding::kRaw),
      "UTILS.CAT,1,ATO68B.EXE,Bin,\"70000,1001\",26-Oct-91,1991-10-26,133248,3909,20,195,"
      "\"AUTOSIG Version 6.8b: CIS \"\"communications\"\", program\","
      "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES LIBRARY,"
      "\"AUTOSIG version 6.8B executable program file.\n\nSelf- extracting file \x9B 5.\"\r\n");
}

TEST(FormattersTest, CsvRowInUtf8) {
  const EntryFields f = ExtractFields(Decorated(kSample), kSample, "UTILS.CAT");
  std::string raw = CsvRow(f, TextEncoding::kRaw);
  // The two encodings may differ in this one byte only: the cent sign becomes the two bytes C2 A2.
  raw.replace(raw.find('\x9B'), 1, "\xC2\xA2");
  EXPECT_EQ(CsvRow(f, TextEncoding::kUtf8), raw);
}

TEST(FormattersTest, JsonLineOfTheSample) {
  const EntryFields f = ExtractFields(Decorated(kSample), kSample, "UTILS.CAT");
  const std::string line = JsonLine(f);
  // JsonLine takes no encoding, since JSON is written in UTF-8. The object ends with a single
  // "\n", so rows can be read line by line.
  EXPECT_EQ(line,
            "{\"catalog\":\"UTILS.CAT\",\"library\":1,\"file\":\"ATO68B.EXE\",\"type\":\"Bin\","
            "\"user\":\"70000,1001\",\"date\":\"26-Oct-91\",\"date_iso\":\"1991-10-26\",\"bytes\":"
            "133248,\"count\":3909,"
            "\"weeks\":20,\"avg_per_week\":195,"
            "\"title\":\"AUTOSIG Version 6.8b: CIS \\\"communications\\\", program\","
            "\"keywords\":\"ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES LIBRARY\","
            "\"description\":\"AUTOSIG version 6.8B executable program file.\\n\\n"
            "Self- extracting file \xC2\xA2 5.\"}\n");
  // Read back: one object, numbers as numbers, the CP437 cent sign in UTF-8.
  const auto j = nlohmann::json::parse(line);
  EXPECT_EQ(j["bytes"].get<int>(), 133248);
  EXPECT_TRUE(j["description"].get<std::string>().ends_with("\xC2\xA2 5."));
}

TEST(FormattersTest, JsonSurvivesAFileNameThatIsNotUtf8) {
  EntryFields f;
  // The byte FF cannot occur in UTF-8, and the parser throws on malformed UTF-8, so the name has
  // to be mended before it is written.
  f.catalog = "X\xFF.CAT";
  EXPECT_NO_THROW(nlohmann::json::parse(JsonLine(f)));
}

TEST(FormattersTest, TextEntryShowsTheDecoratedLinesThenTheEntry) {
  CatalogRecord r = Decorated(kSample);
  // Slot counts from 1, so Slot(1) is the header line. Each replacement is as long as the text it
  // overwrites, which keeps the slot at 79 columns. The decorations are in the record alone, so
  // seeing them in the output shows that these two lines are taken from it, while trailing blanks
  // are still cut.
  r.Slot(1).replace(27, 5, "UTILS");
  r.Slot(1).replace(61, 11, "Avg/Wk: 195");
  r.Slot(2).replace(64, 8, "Wks:  20");
  std::string utf8 = TextEntry(r, kSample, TextEncoding::kRaw);
  utf8.replace(utf8.find('\x9B'), 1, "\xC2\xA2");
  EXPECT_EQ(TextEntry(r, kSample, TextEncoding::kUtf8), utf8);
  EXPECT_EQ(TextEntry(r, kSample, TextEncoding::kRaw),
            "[70000,1001]    Lib:  1    UTILS" + std::string(29, ' ') + "Avg/Wk: 195\n" +
                "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91           Wks:  20\n"
                "\n"
                "  Title   : AUTOSIG Version 6.8b: CIS \"communications\", program\n"
                "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES\n"
                "            LIBRARY\n"
                "\n"
                "  AUTOSIG version 6.8B executable program file.\n"
                "\n"
                "  Self- extracting file \x9B 5.\n");
}

// Every byte of catalog text and every kind of file name, in each encoding.
TEST(FormattersTest, CatalogTextAndNamesInUtf8AndRaw) {
  const auto utf8 = TextEncoding::kUtf8;
  // Control bytes become the glyphs CP437 draws for them, except "\n", which must go on separating
  // description lines. The NUL case gives its length, because a plain literal would end at the
  // NUL.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"plain, \"text\"", "plain, \"text\""},
      {"\x1B]2;x\x07", "\xE2\x86\x90]2;x\xE2\x80\xA2"},  // ESC as <-, BEL as a bullet
      {std::string("a\0b", 3), "a b"},                   // NUL as a blank
      {"\r\x0C\x7F\x1A", "\xE2\x99\xAA\xE2\x99\x80\xE2\x8C\x82\xE2\x86\x92"},
      {"\x9B\xB0\xC9\xFF", "\xC2\xA2\xE2\x96\x91\xE2\x95\x94\xC2\xA0"},
      {"two\nlines", "two\nlines"},  // the join of description lines
  };
  for (const auto& [cp437, expected] : texts) {
    EXPECT_EQ(CatalogText(cp437, utf8), expected) << testing::PrintToString(cp437);
    EXPECT_EQ(CatalogText(cp437, TextEncoding::kRaw), cp437);
  }
  // Names are read as UTF-8, not as CP437, so accented letters pass unchanged. The literal after
  // \x9B is split because the digits "31" would otherwise be taken into the hex escape.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"dir/UTILS.CAT", "dir/UTILS.CAT"},
      {"d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.CAT", "d\xC3\xA9j\xC3\xA0/\xE2\x82\xAC.CAT"},  // UTF-8 kept
      {"\x1B[2J\x07\x7F.CAT", "?[2J??.CAT"},  // controls as "?"
      {"\xC2\x9B"
       "31m.CAT",
       "?31m.CAT"},                        // so is the C1 CSI
      {"X\xFF.CAT", "X\xEF\xBF\xBD.CAT"},  // a stray byte
      // An overlong "/", a surrogate and a cut sequence: each of their 7 bytes replaced.
      {"\xC0\xAF\xED\xA0\x80\xE2\x82",
       [] {
         std::string seven;
         // EF BF BD is the replacement character U+FFFD, so seven bad bytes give 21 bytes of
         // output.
         for (int i = 0; i < 7; ++i) seven += "\xEF\xBF\xBD";
         return seven;
       }()},
  };
  for (const auto& [name, expected] : names) {
    EXPECT_EQ(NameText(name, utf8), expected) << testing::PrintToString(name);
    EXPECT_EQ(NameText(name, TextEncoding::kRaw), name);
  }
}

// JSON escapes the control bytes of catalog texts and of names; jq and
// every other reader get them back as they were.
TEST(FormattersTest, JsonEscapesControlBytes) {
  EntryFields f;
  f.catalog = "A\x1B\x7F\xC2\x9B.CAT";
  // The length of 10 keeps the NUL inside the title. The same byte 9B means two things here: in
  // the title it is the CP437 cent sign, while in the catalog name C2 9B is the control character
  // U+009B and gets escaped.
  f.title = std::string("\x1B]2;x\x07\0\x7F \x9B", 10);
  f.description = "one\ntwo\r";
  const std::string line = JsonLine(f);
  EXPECT_NE(line.find("\"catalog\":\"A\\u001b\\u007f\\u009b.CAT\""), std::string::npos) << line;
  EXPECT_NE(line.find("\"title\":\"\\u001b]2;x\\u0007\\u0000\\u007f \xC2\xA2\""), std::string::npos)
      << line;
  EXPECT_NE(line.find("\"description\":\"one\\ntwo\\r\""), std::string::npos) << line;
  // An entry without a usable date gets null, not an empty string.
  EXPECT_NE(line.find("\"date_iso\":null"), std::string::npos) << line;
  // The final "\n" is left out, being the one control byte the line may hold. The cast to unsigned
  // char matters where char is signed: UTF-8 bytes from 80 up would be negative and fail the test.
  for (char c : line.substr(0, line.size() - 1)) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 && b != 0x7F) << int(b);
  }
  const auto j = nlohmann::json::parse(line);
  // Eleven bytes against the ten put in, as the cent sign now takes two.
  EXPECT_EQ(j["title"], std::string("\x1B]2;x\x07\0\x7F \xC2\xA2", 11));
  EXPECT_EQ(j["catalog"], "A\x1B\x7F\xC2\x9B.CAT");
}

// Chosen columns in any order: each value written as its kind asks, a name
// that must be quoted or escaped, and texts with quotes, commas, line ends,
// control bytes and CP437 letters wherever they stand in the row.
TEST(FormattersTest, ChosenColumnsInEveryFormat) {
  EntryFields f;
  f.catalog = "a,\"b\xFF.CAT";
  f.entry = 12;
  f.offset = 4096;
  f.file = "X.ZIP";
  // The largest 32-bit signed value, to be written in full as a bare number.
  f.bytes = 2147483647;
  f.title = "caf\x82, \"x\"";
  f.description = "one\ntwo\x01";
  f.keywords = "K\x7F";
  // The description is put first and the date is left unset, so line ends fall early in the row
  // and an empty value lies between others.
  const std::vector<Column> columns = {Column::kDescription, Column::kCatalog, Column::kOffset,
                                       Column::kTitle,       Column::kDateIso, Column::kBytes,
                                       Column::kKeywords};
  EXPECT_EQ(CsvHeaderRow(columns), "description,catalog,offset,title,date_iso,bytes,keywords\r\n");
  // The missing date leaves two commas with nothing between them; in JSON it is null and in SQL
  // NULL.
  EXPECT_EQ(
      CsvRow(f, TextEncoding::kRaw, columns),
      "\"one\ntwo\x01\",\"a,\"\"b\xFF.CAT\",4096,\"caf\x82, \"\"x\"\"\",,2147483647,K\x7F\r\n");
  EXPECT_EQ(CsvRow(f, TextEncoding::kUtf8, columns),
            "\"one\ntwo\xE2\x98\xBA\",\"a,\"\"b\xEF\xBF\xBD.CAT\",4096,\"caf\xC3\xA9, \"\"x\"\"\",,"
            "2147483647,K\xE2\x8C\x82\r\n");
  EXPECT_EQ(JsonLine(f, columns),
            "{\"description\":\"one\\ntwo\\u0001\",\"catalog\":\"a,\\\"b\xEF\xBF\xBD.CAT\","
            "\"offset\":4096,\"title\":\"caf\xC3\xA9, \\\"x\\\"\",\"date_iso\":null,"
            "\"bytes\":2147483647,\"keywords\":\"K\\u007f\"}\n");
  // Fields are parted by tabs with no quoting, so the line end in the description becomes a blank:
  // "one\ntwo" is written "one two". This keeps a row on one line.
  EXPECT_EQ(FieldsLine(f, columns, TextEncoding::kRaw),
            "one two\x01\ta,\"b\xFF.CAT\t4096\tcaf\x82, \"x\"\t\t2147483647\tK\x7F\n");
  // Numbers and a plain name alone.
  const std::vector<Column> one = {Column::kEntry, Column::kFile};
  EXPECT_EQ(CsvRow(f, TextEncoding::kUtf8, one), "12,X.ZIP\r\n");
  EXPECT_EQ(JsonLine(f, one), "{\"entry\":12,\"file\":\"X.ZIP\"}\n");
  // SQL texts are in UTF-8 with control bytes as glyphs, as in the UTF-8 CSV row. Double quotes
  // need no change inside single quotes.
  EXPECT_EQ(SqlRow(f, columns, "t"),
            "INSERT INTO \"t\" VALUES ('one\ntwo\xE2\x98\xBA', 'a,\"b\xEF\xBF\xBD.CAT', 4096, "
            "'caf\xC3\xA9, \"x\"', NULL, 2147483647, 'K\xE2\x8C\x82');\n");
}

TEST(EntryFieldsTest, IsoDates) {
  // Two-digit years count from 1900, so "29-Feb-00" is refused: 1900 was not a leap year, while
  // 1992 was. Months match in any letter case and a one-digit day may have a blank before it. What
  // is not a real date gives an empty string.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"26-Oct-91", "1991-10-26"}, {"01-jan-00", "1900-01-01"},
      {" 5-DEC-99", "1999-12-05"}, {"29-Feb-92", "1992-02-29"},
      {"29-Feb-91", ""},           {"29-Feb-00", ""},
      {"31-Apr-91", ""},           {"00-Oct-91", ""},
      {"26-Okt-91", ""},           {"26-Oct-9 ", ""},
      {"2x-Oct-91", ""},           {"26/Oct/91", ""},
      {"         ", ""},           {"26-Oct", ""},
  };
  for (const auto& [text, iso] : cases) EXPECT_EQ(IsoDate(text), iso) << text;
}

}  // namespace
}  // namespace librix
