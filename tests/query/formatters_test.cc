// Fields of an entry and the CSV, JSON and text forms, on records built here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "query/entry_fields.h"
#include "query/formatters.h"

namespace librix {
namespace {

CatalogRecord Decorated(const std::vector<std::string>& lines) {
  CatalogRecord r;
  for (size_t k = 0; k < lines.size() && k < 14; ++k) {
    std::string s = lines[k].substr(0, 79);
    s.resize(79, ' ');
    r.lines[k] = s;
  }
  r.libraryNumber = 1;
  r.dateText = "26-Oct-91";
  r.weeksOld = 20;
  r.avgPerWeek = 195;
  return r;
}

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
  EXPECT_EQ(f.keywords, "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES LIBRARY");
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
  for (int i = 1; i <= 10; ++i) tall.push_back("  line " + std::to_string(i) + std::string(80, '.'));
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
  EXPECT_EQ(CsvField("cr\r"), "\"cr\r\"");
}

TEST(FormattersTest, CsvRowOfTheSample) {
  const EntryFields f = ExtractFields(Decorated(kSample), kSample, "UTILS.CAT");
  EXPECT_EQ(CsvHeaderRow(),
            "catalog,library,file,type,user,date,bytes,count,weeks,avg_per_week,title,keywords,"
            "description\r\n");
  EXPECT_EQ(CsvRow(f),
            "UTILS.CAT,1,ATO68B.EXE,Bin,\"70000,1001\",26-Oct-91,133248,3909,20,195,"
            "\"AUTOSIG Version 6.8b: CIS \"\"communications\"\", program\","
            "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES LIBRARY,"
            "\"AUTOSIG version 6.8B executable program file.\n\nSelf- extracting file \x9B 5.\"\r\n");
}

TEST(FormattersTest, JsonLineOfTheSample) {
  const EntryFields f = ExtractFields(Decorated(kSample), kSample, "UTILS.CAT");
  const std::string line = JsonLine(f);
  EXPECT_EQ(line,
            "{\"catalog\":\"UTILS.CAT\",\"library\":1,\"file\":\"ATO68B.EXE\",\"type\":\"Bin\","
            "\"user\":\"70000,1001\",\"date\":\"26-Oct-91\",\"bytes\":133248,\"count\":3909,"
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
  f.catalog = "X\xFF.CAT";
  EXPECT_NO_THROW(nlohmann::json::parse(JsonLine(f)));
}

TEST(FormattersTest, TextEntryShowsTheDecoratedLinesThenTheEntry) {
  CatalogRecord r = Decorated(kSample);
  r.Slot(1).replace(27, 5, "UTILS");
  r.Slot(1).replace(61, 11, "Avg/Wk: 195");
  r.Slot(2).replace(64, 8, "Wks:  20");
  EXPECT_EQ(TextEntry(r, kSample),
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

TEST(FormattersTest, CountLines) {
  EXPECT_EQ(CountLine(QueryFormat::kText, "A.CAT", 3), "A.CAT: 3\n");
  EXPECT_EQ(TotalLine(QueryFormat::kText, 5), "total: 5\n");
  EXPECT_EQ(OutputStart(QueryFormat::kCsv, true), "catalog,count\r\n");
  EXPECT_EQ(CountLine(QueryFormat::kCsv, "A,B.CAT", 3), "\"A,B.CAT\",3\r\n");
  EXPECT_EQ(TotalLine(QueryFormat::kCsv, 5), ",5\r\n");
  EXPECT_EQ(CountLine(QueryFormat::kJson, "A.CAT", 3), "{\"catalog\":\"A.CAT\",\"count\":3}\n");
  EXPECT_EQ(TotalLine(QueryFormat::kJson, 5), "{\"total\":5}\n");
}

}  // namespace
}  // namespace librix
