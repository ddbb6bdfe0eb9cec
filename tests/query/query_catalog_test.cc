// librix-query over fixture catalogs: every output format compared as text
// and read back, each criterion alone and combined, hostile files, statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "query/query_run.h"
#include "query/query_scan.h"
#include "screen/keys.h"
#include "support/flow.h"
#include "support/query_run.h"

namespace librix {
namespace {

using test::CrLf;
using test::TempDir;

// Dated 15 March 1992: the first entry is 20 weeks old (195 a week), the
// second new (0 weeks, its whole count), the third 10 weeks (4 a week).
const std::string kForum = CrLf({
    "Library catalog of a test forum",
    "",
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : AUTOSIG Version 6.8b: CIS communications program",
    "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES",
    "            LIBRARY",
    "",
    "  AUTOSIG version 6.8B executable program file. See ATODOC.EXE for main",
    "  documentation.",
    "",
    "[72000,2002]    Lib: 12",
    "MODEM2.ZIP/Bin  Bytes:  99999, Count:  150, 15-Mar-92",
    "",
    "  Title   : Modem setup, \"fast\" strings",
    "  Keywords: MODEM HAYES INIT",
    "",
    "  Init strings for 2400 baud modems \x9B",
    "",
    "[70000,1001]    Lib:  2",
    "NOTES.TXT/Asc   Bytes: 100000, Count:   40, 01-Jan-92",
    "",
    "  Title   : Notes on Modem use",
    "  Keywords: Modem NOTES",
    "",
    "  Plain notes.",
});

using Result = test::QueryResult;

class QueryCatalogTest : public testing::Test {
 protected:
  // Each test of this fixture starts with this catalog in its directory, so a run without file
  // names reads it along with those the test adds. `dir` is ready by then although it is declared
  // last: members are built before the constructor's body runs.
  QueryCatalogTest() { AddCatalog("FORUM.CAT", kForum); }

  // The date matters, as ages and weekly averages are reckoned from it. On 15 March 1992 the three
  // entries of kForum are 141, 0 and 74 days old, hence 20, 0 and 10 whole weeks.
  void AddCatalog(const std::string& name, const std::string& bytes) {
    dir.Write(name, bytes);
    dir.SetTime(name, 1992, 3, 15);
  }

  Result Query(const std::vector<std::string>& args) { return test::RunQueryIn(dir.path(), args); }

  // The "file" of every JSON line of a run.
  std::vector<std::string> Files(std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "json"});
    const Result r = Query(args);
    EXPECT_EQ(r.err, "");
    std::vector<std::string> files;
    size_t start = 0;
    for (size_t nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1) {
      files.push_back(nlohmann::json::parse(r.out.substr(start, nl - start))["file"]);
    }
    // Ties the status to the output in each test that calls this: no lines must go with
    // kQueryNoMatch, one or more with kQueryMatched.
    EXPECT_EQ(r.status, files.empty() ? kQueryNoMatch : kQueryMatched);
    return files;
  }

  std::string Err(const std::string& name, const std::string& reason) {
    return "librix-query: " + name + ": " + reason + "\n";
  }

  TempDir dir;
};

// An RFC 4180 reader, to read the CSV output back.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  // Starts with one row of one empty field, because the loop adds characters to the last field of
  // the last row and opens a new one at a separator.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    std::string& field = rows.back().back();
    if (quoted) {
      // Inside quotes a doubled quote stands for one, and the second is skipped; a single one ends
      // the quoting. So "Modem setup, ""fast"" strings" gives Modem setup, "fast" strings, with
      // its comma kept as text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // CR LF ends a row only outside quotes, since the quoted branch is tested first. A line
      // break within a quoted description therefore stays in its field.
      ++i;
      rows.emplace_back(1);
    } else {
      field += c;
    }
  }
  // The CR LF after the last row has opened one more, with a single empty field, which is no row
  // of the output. Empty text gives no rows for the same reason.
  if (rows.back() == std::vector<std::string>(1)) rows.pop_back();
  return rows;
}

std::string Pad(std::string text, size_t column) {
  // Leaves column - 1 characters, so that what is added next starts at `column`, counted from 1:
  // 28 gives 27 characters and puts FORUM at column 28. A longer text would be cut.
  text.resize(column - 1, ' ');
  return text;
}

TEST_F(QueryCatalogTest, TextShowsEachEntryAsLibrixDoes) {
  // --library looks for the text within the library number, so 1 selects libraries 1 and 12 and
  // leaves 2 out.
  const Result r = Query({"--library", "1"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.err, "");
  // Avg/Wk is the count over the weeks as a whole number: 3909 in 20 weeks gives 195. At 0 weeks
  // there is nothing to divide by, and the count itself, 150, is shown. Byte 9B of the catalog
  // comes out as the cent sign in UTF-8, and a blank line parts the two entries.
  EXPECT_EQ(r.out,
            Pad(Pad("[70000,1001]    Lib:  1", 28) + "FORUM", 62) + "Avg/Wk: 195\n" +
                Pad("ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91", 65) + "Wks:  20\n" +
                "\n"
                "  Title   : AUTOSIG Version 6.8b: CIS communications program\n"
                "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES\n"
                "            LIBRARY\n"
                "\n"
                "  AUTOSIG version 6.8B executable program file. See ATODOC.EXE for main\n"
                "  documentation.\n"
                "\n" +
                Pad(Pad("[72000,2002]    Lib: 12", 28) + "FORUM", 62) + "Avg/Wk: 150\n" +
                Pad("MODEM2.ZIP/Bin  Bytes:  99999, Count:  150, 15-Mar-92", 65) + "Wks:   0\n" +
                "\n"
                "  Title   : Modem setup, \"fast\" strings\n"
                "  Keywords: MODEM HAYES INIT\n"
                "\n"
                "  Init strings for 2400 baud modems \xC2\xA2\n");
}

// The same search in librix: the entry it shows on rows 9 to 22 is the text
// librix-query writes, line for line.
TEST_F(QueryCatalogTest, TextIsWhatTheInteractiveSearchShows) {
  test::Flow f;
  f.dir.Write("FORUM.CAT", kForum);
  f.dir.SetTime("FORUM.CAT", 1992, 3, 15);
  test::WriteTooLargeIndex(f.dir, "FORUM.CAT");  // the sequential display
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});  // the catalog
  f.term.Press({keys::Down, keys::Enter});                                      // Keyword
  f.term.Type("hayes");
  f.term.Press(keys::Enter);
  f.term.RecordScreens(true);
  f.term.Press(keys::F3);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  const Grid* entryScreen = nullptr;  // the one screen that showed an entry
  for (const Grid& g : f.term.ScreensAtKeys()) {
    // The bottom row marks a screen that shows an entry. HAYES is in one entry of the catalog, so
    // a second such screen fails the test.
    if (g.RowBytes(25).starts_with(" [ENTER]-Next Item")) {
      EXPECT_EQ(entryScreen, nullptr);
      entryScreen = &g;
    }
  }
  ASSERT_NE(entryScreen, nullptr);
  const Grid& shown = *entryScreen;

  const Result r = Query({"--raw", "--keyword", "hayes"});  // the grid's CP437 bytes
  ASSERT_EQ(r.status, kQueryMatched);
  std::vector<std::string> lines;
  for (size_t start = 0, nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(r.out.substr(start, nl - start));
  }
  ASSERT_EQ(lines.size(), 7u);
  // The entry has 7 lines, on rows 9 to 15. Rows 16 to 22 must be blank, so the comparison also
  // catches text on the screen that the query does not write.
  for (int row = 9; row <= 22; ++row) {
    std::string screenRow = shown.RowBytes(row);
    // On a blank row nothing is found, npos + 1 wraps to 0 and the whole row is erased, which
    // gives the "" expected past the last line.
    screenRow.erase(screenRow.find_last_not_of(' ') + 1);
    const size_t k = static_cast<size_t>(row - 9);
    EXPECT_EQ(screenRow, k < lines.size() ? lines[k] : "") << "row " << row;
  }
}

TEST_F(QueryCatalogTest, CsvRowsAndTheirQuoting) {
  const Result r = Query({"--format", "csv"});
  EXPECT_EQ(r.status, kQueryMatched);
  const std::string cat = "FORUM.CAT";
  // User IDs are quoted for their comma, the second title for its comma and quotes, the first
  // description for its line break. Keyword lines are joined by a blank, description lines by LF
  // and without their indent, while the rows themselves end with CR LF.
  EXPECT_EQ(r.out,
            "catalog,library,file,type,user,date,date_iso,bytes,count,weeks,avg_per_week,title,"
            "keywords,description\r\n" +
                cat +
                ",1,ATO68B.EXE,Bin,\"70000,1001\",26-Oct-91,1991-10-26,133248,3909,20,195,"
                "AUTOSIG Version 6.8b: CIS communications program,"
                "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES LIBRARY,"
                "\"AUTOSIG version 6.8B executable program file. See ATODOC.EXE for main\n"
                "documentation.\"\r\n" +
                cat +
                ",12,MODEM2.ZIP,Bin,\"72000,2002\",15-Mar-92,1992-03-15,99999,150,0,150,"
                "\"Modem setup, \"\"fast\"\" strings\",MODEM HAYES INIT,"
                "Init strings for 2400 baud modems \xC2\xA2\r\n" +
                cat +
                ",2,NOTES.TXT,Asc,\"70000,1001\",01-Jan-92,1992-01-01,100000,40,10,4,"
                "Notes on Modem use,Modem NOTES,Plain notes.\r\n");
  const auto rows = ParseCsv(r.out);
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 14u);
  EXPECT_EQ(rows[1][4], "70000,1001");
  EXPECT_EQ(rows[1][13],
            "AUTOSIG version 6.8B executable program file. See ATODOC.EXE for main\n"
            "documentation.");
  EXPECT_EQ(rows[2][11], "Modem setup, \"fast\" strings");
}

TEST_F(QueryCatalogTest, JsonLinesReadBack) {
  const Result r = Query({"--format", "json", "--user", "72000"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.out,
            "{\"catalog\":\"FORUM.CAT\",\"library\":12,\"file\":\"MODEM2.ZIP\",\"type\":\"Bin\","
            "\"user\":\"72000,2002\",\"date\":\"15-Mar-92\",\"date_iso\":\"1992-03-15\","
            "\"bytes\":99999,"
            "\"count\":150,\"weeks\":0,\"avg_per_week\":150,"
            "\"title\":\"Modem setup, \\\"fast\\\" strings\","
            "\"keywords\":\"MODEM HAYES INIT\","
            "\"description\":\"Init strings for 2400 baud modems \xC2\xA2\"}\n");
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["title"], "Modem setup, \"fast\" strings");
  EXPECT_EQ(j["count"].get<int>(), 150);
}

TEST_F(QueryCatalogTest, EachCriterionAloneAndCombined) {
  using Names = std::vector<std::string>;
  const Names all = {"ATO68B.EXE", "MODEM2.ZIP", "NOTES.TXT"};
  // Text criteria look for a part of a line. The text asked for is turned to upper case and the
  // catalog's is not, so "modem" finds MODEM but not the "Modem" of NOTES.TXT. "91" finds
  // ATO68B.EXE by the date on its file line. Limits include their own value: a count of 150 passes
  // --count-max 150, and 100000 bytes pass both --size-min and --size-max 100000. Criteria given
  // together must hold together: MODEM with at least 1 week finds nothing, as MODEM2.ZIP is 0
  // weeks old.
  const std::vector<std::pair<std::vector<std::string>, Names>> cases = {
      {{}, all},
      // The keyword line's own label holds a capital K; case is not folded.
      {{"--keyword", "K"}, all},
      {{"--keyword", "modem"}, {"MODEM2.ZIP"}},
      {{"--file", ".zip"}, {"MODEM2.ZIP"}},
      {{"--file", "91"}, {"ATO68B.EXE"}},
      {{"--file", "bin"}, {}},  // the catalog's "Bin" is not upper case
      {{"--user", "70000"}, {"ATO68B.EXE", "NOTES.TXT"}},
      {{"--user", "forum"}, all},  // the catalog name is in the decorated line
      {{"--library", "1"}, {"ATO68B.EXE", "MODEM2.ZIP"}},
      {{"--library", "12"}, {"MODEM2.ZIP"}},
      {{"--library", "2"}, {"MODEM2.ZIP", "NOTES.TXT"}},
      {{"--count-min", "1000"}, {"ATO68B.EXE"}},
      {{"--count-max", "150"}, {"MODEM2.ZIP", "NOTES.TXT"}},
      {{"--size-min", "100000"}, {"ATO68B.EXE", "NOTES.TXT"}},
      {{"--size-max", "100000"}, {"MODEM2.ZIP", "NOTES.TXT"}},
      {{"--weeks-max", "10"}, {"MODEM2.ZIP", "NOTES.TXT"}},
      {{"--weeks-min", "11"}, {"ATO68B.EXE"}},
      {{"--avg-min", "150"}, {"ATO68B.EXE", "MODEM2.ZIP"}},
      {{"--avg-max", "4"}, {"NOTES.TXT"}},
      {{"--avg-max", "99999"}, all},
      {{"--user", "70000", "--size-max", "100000"}, {"NOTES.TXT"}},
      {{"--library", "1", "--avg-min", "100", "--weeks-max", "0"}, {"MODEM2.ZIP"}},
      {{"--keyword", "MODEM", "--weeks-min", "1"}, {}},
  };
  for (const auto& [args, files] : cases) {
    EXPECT_EQ(Files(args), files) << testing::PrintToString(args);
  }
}

// -v: the entries that do not meet the criteria, shown whole (no line of
// theirs is dropped although a criterion decided early against them).
TEST_F(QueryCatalogTest, InvertedSelection) {
  EXPECT_EQ(Files({"-v", "--keyword", "HAYES"}),
            (std::vector<std::string>{"ATO68B.EXE", "NOTES.TXT"}));
  EXPECT_EQ(Files({"-v", "--library", "1"}), (std::vector<std::string>{"NOTES.TXT"}));
  // Not (70000 and at most 100000 bytes): not both.
  EXPECT_EQ(Files({"-v", "--user", "70000", "--size-max", "100000"}),
            (std::vector<std::string>{"ATO68B.EXE", "MODEM2.ZIP"}));
  EXPECT_EQ(Files({"-v"}), std::vector<std::string>{});
  // Compares the text of whole entries, not just their names. HAYES is decided at the keyword line
  // and, in the next check, the library at the entry's first line; the lines that follow must
  // still be in the output.
  EXPECT_EQ(Query({"-v", "--keyword", "HAYES"}).out, Query({"--user", "70000"}).out);
  EXPECT_EQ(Query({"-v", "--library", "12"}).out, Query({"--user", "70000"}).out);
}

// The first keyword line is what librix searches; the continuation lines
// only on request.
TEST_F(QueryCatalogTest, AllKeywordLines) {
  // The new entry has two continuation lines, so FOURTH shows that reading goes on past the first
  // of them. The blank line ends the keywords, which is why SIXTH is not found although it is
  // indented alike.
  AddCatalog("MORE.CAT", CrLf({
                             "[70000,1001]    Lib:  3",
                             "TWO.ZIP/Bin     Bytes:   1000, Count:   10, 01-Jan-92",
                             "",
                             "  Title   : Continued keywords",
                             "  Keywords: FIRST",
                             "            SECOND THIRD",
                             "            FOURTH",
                             "",
                             "  FIFTH is in the description",
                             "            SIXTH looks like a keyword line, after the blank line",
                         }));
  using Names = std::vector<std::string>;
  const std::vector<std::pair<std::vector<std::string>, Names>> cases = {
      {{"--keyword", "LIBRARY"}, {}},  // the first line has LIBRARIES
      {{"--keyword", "LIBRARY", "--all-keyword-lines"}, {"ATO68B.EXE"}},
      {{"--keyword", "FIRST", "--all-keyword-lines"}, {"TWO.ZIP"}},
      {{"--keyword", "THIRD"}, {}},
      {{"--keyword", "THIRD", "--all-keyword-lines"}, {"TWO.ZIP"}},
      {{"--keyword", "FOURTH", "--all-keyword-lines"}, {"TWO.ZIP"}},
      {{"--keyword", "FIFTH", "--all-keyword-lines"}, {}},
      {{"--keyword", "SIXTH", "--all-keyword-lines"}, {}},
      // Every criterion must still hold; -v turns the whole selection round.
      {{"--keyword", "FOURTH", "--all-keyword-lines", "--library", "1"}, {}},
      {{"--keyword", "SECOND", "--all-keyword-lines", "-v"},
       {"ATO68B.EXE", "MODEM2.ZIP", "NOTES.TXT"}},
  };
  for (const auto& [args, files] : cases) {
    EXPECT_EQ(Files(args), files) << testing::PrintToString(args);
  }
}

// Catalogs copied with new file dates: --as-of gives back the ages of the day
// they were published.
TEST_F(QueryCatalogTest, AgesAsOfADate) {
  // Some 31 years after the fixture's date, so that ages by file date, such as 1648 weeks for
  // ATO68B.EXE, cannot be mistaken for those by --as-of.
  dir.SetTime("FORUM.CAT", 2023, 6, 1);
  const auto weeks = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "json"});
    std::vector<int> found;
    const std::string out = Query(args).out;
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
      found.push_back(nlohmann::json::parse(out.substr(start, nl - start))["weeks"]);
    }
    return found;
  };
  EXPECT_EQ(weeks({}), (std::vector<int>{1648, 1628, 1638}));
  EXPECT_EQ(weeks({"--as-of", "1992-03-15"}), (std::vector<int>{20, 0, 10}));
  EXPECT_EQ(weeks({"--as-of", "1992-03-15", "--weeks-max", "10"}), (std::vector<int>{0, 10}));
  // A day before the entries' own dates gives an age of 0, not a negative one.
  EXPECT_EQ(weeks({"--as-of", "1991-01-01"}), (std::vector<int>{0, 0, 0}));
  // The average follows the age: 3909 in 20 weeks.
  EXPECT_EQ(Files({"--as-of", "1992-03-15", "--avg-min", "195"}),
            (std::vector<std::string>{"ATO68B.EXE"}));
}

TEST_F(QueryCatalogTest, NamesOfCatalogsWithAnEntry) {
  AddCatalog("A.CAT", kForum);
  AddCatalog("B.CAT", CrLf({"[71111,2222]    Lib:  4", "OTHER.ZIP/Bin"}));
  EXPECT_EQ(Query({"-l"}).out, "A.CAT\nB.CAT\nFORUM.CAT\n");
  const Result r = Query({"-l", "--user", "70000"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.out, "A.CAT\nFORUM.CAT\n");
  // Names are lines whatever the format, as grep writes them.
  EXPECT_EQ(Query({"-l", "--user", "70000", "--format", "csv"}).out, "A.CAT\nFORUM.CAT\n");
  // With -v a catalog is listed for an entry that fails the criterion: MODEM2.ZIP of user 72000
  // puts both copies of the fixture on the list, and user 71111 puts B.CAT there.
  EXPECT_EQ(Query({"-l", "-v", "--user", "70000", "--format", "json"}).out,
            "A.CAT\nB.CAT\nFORUM.CAT\n");
  EXPECT_EQ(Query({"-l", "--user", "99999"}).status, kQueryNoMatch);
}

// -q writes nothing and stops at the first selected entry: the catalogs
// after it are not even opened, so their faults go unreported.
TEST_F(QueryCatalogTest, QuietStopsAtTheFirstEntry) {
  // Z.CAT sorts after FORUM.CAT, so it is reached only when nothing was selected before it.
  AddCatalog("Z.CAT", "no catalog\r\n");
  Result r = Query({"-q", "--user", "70000"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  r = Query({"-q", "--user", "99999"});
  // The search went on to Z.CAT, whose fault outranks the missing match in the status. -q silences
  // the output but not this message.
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, Err("Z.CAT", "not a catalog: no header line"));
}

// The pass ends at the entry the handler declines to go on after.
TEST_F(QueryCatalogTest, AHandlerEndsThePass) {
  CatalogSlot slot;
  slot.fileName = "FORUM.CAT";
  slot.baseName = "FORUM";
  Platform platform(dir.path());
  std::vector<std::string> seen;
  const auto until = [&](size_t wanted) {
    seen.clear();
    // The handler gets one finished entry at a time and returns false once `wanted` have been
    // seen. QueryCatalog returns an empty string after such an early end just as after a full
    // pass, so the entries seen are what tells the two apart.
    return QueryCatalog(platform, slot, QueryCriteria{}, [&](const FinishedEntry& entry) {
      seen.push_back(entry.text.at(1).substr(0, 10));
      return seen.size() < wanted;
    });
  };
  EXPECT_EQ(until(1), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"ATO68B.EXE"}));
  EXPECT_EQ(until(2), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"ATO68B.EXE", "MODEM2.ZIP"}));
  EXPECT_EQ(until(9), "");
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(QueryCatalogTest, CountsPerCatalogAndTotal) {
  AddCatalog("A.CAT", kForum);
  const Result r = Query({"--count", "--user", "70000"});
  EXPECT_EQ(r.status, kQueryMatched);
  // With several catalogs the name stands before each count, whereas a run on one named catalog
  // prints the bare number. A catalog without a match still has its line, with 0.
  EXPECT_EQ(r.out, "A.CAT:2\nFORUM.CAT:2\n");
  EXPECT_EQ(Query({"--count", "--keyword", "NONE"}).out, "A.CAT:0\nFORUM.CAT:0\n");
}

TEST_F(QueryCatalogTest, FilesThatAreNotCatalogsAreReportedAndSkipped) {
  std::string sixty;
  // More lines than the 51 searched for a header, so B1.CAT's message names that limit. The ten
  // blank lines of B4.CAT end before it, and the message there does without the number.
  for (int i = 1; i <= 60; ++i) sixty += "text line " + std::to_string(i) + "\r\n";
  std::string binary(5000, '\0');
  // A fixed formula, so the bytes are the same in each run: values 0 to 250, with zero bytes and
  // line ends among them.
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37 % 251);
  // The "[" line of B2.CAT has "lib" in lower case, which does not count as "Lib". B6.CAT is a
  // single line of 200000 characters without a line end.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"B1.CAT", sixty},  {"B2.CAT", CrLf({"preamble", "[70000,1001]    lib:  1", "X.ZIP/Bin"})},
      {"B3.CAT", ""},     {"B4.CAT", CrLf({"", "", "", "", "", "", "", "", "", ""})},
      {"B5.CAT", binary}, {"B6.CAT", std::string(200000, '[')},  // one huge header line
  };
  for (const auto& [name, bytes] : files) AddCatalog(name, bytes);
  const Result r = Query({"--count"});
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.err, Err("B1.CAT", "not a catalog: no header line in the first 51 lines") +
                       Err("B2.CAT", "not a catalog: its first header line has no \"Lib\"") +
                       Err("B3.CAT", "not a catalog: the file is empty") +
                       Err("B4.CAT", "not a catalog: no header line") +
                       Err("B5.CAT", "not a catalog: no header line") +
                       Err("B6.CAT", "not a catalog: its first header line has no \"Lib\""));
  // The good catalog is still searched, and its matches still count.
  EXPECT_EQ(r.out, "FORUM.CAT:3\n");
}

TEST_F(QueryCatalogTest, NothingMatchedAndNothingWritten) {
  const auto before = [&]() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(e.path().filename().string());
    }
    // directory_iterator gives no fixed order, and the lists are compared as they are.
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> names = before();
  const Result r = Query({"--keyword", "ZZZ"});
  EXPECT_EQ(r.status, kQueryNoMatch);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  Query({"FORUM.CAT"});
  EXPECT_EQ(before(), names);  // no index, no LIBRIX.CNF, no RIDEDIZU files
}

TEST_F(QueryCatalogTest, TheProgramStreamsJsonAndSetsItsStatus) {
  AddCatalog("bad.cat", "no catalog\r\n");
  // err.txt is written into the searched directory but has no .CAT extension, so it is not read.
  // bad.cat is, which shows that the extension may be in lower case.
  const std::string command = "cd '" + dir.path() +
                              "' && '" LIBRIX_QUERY_BINARY "' --format json --size-min 100000 2>'" +
                              dir.PathOf("err.txt") + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  // pclose gives the shell's wait status, and the shell ends with that of the program, the last
  // command it ran. WEXITSTATUS has a meaning only when WIFEXITED holds, hence the ASSERT before
  // it.
  const int wait = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(wait));
  EXPECT_EQ(WEXITSTATUS(wait), 2);  // an error, although entries matched
  EXPECT_EQ(dir.Read("err.txt"), "librix-query: bad.cat: not a catalog: no header line\n");
  const size_t nl = out.find('\n');
  ASSERT_NE(nl, std::string::npos);
  // Two entries have at least 100000 bytes, so the output is two lines. What follows the first LF
  // must be a single JSON value, as parse would throw on a third line.
  EXPECT_EQ(nlohmann::json::parse(out.substr(0, nl))["catalog"], "FORUM.CAT");
  EXPECT_EQ(nlohmann::json::parse(out.substr(nl + 1))["file"], "NOTES.TXT");
}

}  // namespace
}  // namespace librix
