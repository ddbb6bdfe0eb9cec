// librix-query's selection beyond librix's own searches: the title, the
// description and any line; letter case folded, whole words, several texts
// ORed; criteria typed in UTF-8; the selection cut per catalog, and the
// messages about files left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "query/query_options.h"
#include "support/flow.h"
#include "support/query_run.h"

namespace librix {
namespace {

using test::CrLf;
using test::TempDir;

// Three entries in code page 437, lower-case and accented text among them:
// 0x82 é, 0x90 É, 0x81 ü, 0x9A Ü.
const std::string kMixed = CrLf({
    "Mixed case catalog",
    "",
    "[70000,1001]    Lib:  1",
    "A.ZIP/Bin       Bytes:   1000, Count:   10, 15-Mar-92",
    "",
    "  Title   : Caf\x82 menu for the modem",
    "  Keywords: CAF\x90 MENU Modem",
    "            DINER",
    "",
    "  A lower-case line: zmodem_fast transfer.",
    "  second line, with the word PORT.",
    "[70000,1002]    Lib: 12",
    "B.ZIP/Bin       Bytes:   2000, Count:   20, 16-Mar-92",
    "",
    "  Title   : \x9A"
    "ber tool",
    "  Keywords: \x81"
    "BER TOOLS",
    "",
    "  Port scanner, zmodem and modem.",
    "[70000,1003]    Lib:  2",
    "C.ZIP/Asc       Bytes:   3000, Count:   30, 17-Mar-92",
    "",
    "  Title   : Notes on MODEMS",
    "  Keywords: NOTES",
    "",
    "  menu",
});

// The names of the selected entries, in the order written ("catalog:file"
// when `withCatalog`).
std::vector<std::string> Selected(const test::QueryResult& r, bool withCatalog = false) {
  std::vector<std::string> files;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    const std::string file = entry["file"];
    files.push_back(withCatalog ? std::string(entry["catalog"]) + ":" + file : file);
  }
  return files;
}

struct SelectCase {
  std::vector<std::string> args;
  std::vector<std::string> files;
};

void RunCases(const TempDir& dir, const std::vector<SelectCase>& cases) {
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {"--format", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::QueryResult r = test::RunQueryIn(dir.path(), args);
    EXPECT_EQ(Selected(r), c.files);
    EXPECT_EQ(r.status, c.files.empty() ? 1 : 0);
    EXPECT_EQ(r.err, "");
  }
}

using Files = std::vector<std::string>;

TEST(QuerySelectTest, NewKindsReadTheirPartOfTheEntryAsTyped) {
  TempDir dir;
  dir.Write("MIXED.CAT", kMixed);
  RunCases(dir, {
                    // The title after its label, compared as typed.
                    {{"--title", "modem"}, Files{"A.ZIP"}},
                    {{"--title", "Notes on"}, Files{"C.ZIP"}},
                    {{"--title", "Title"}, Files{}},
                    // A description line, not the keyword line nor the title.
                    {{"--description", "zmodem"}, Files{"A.ZIP", "B.ZIP"}},
                    {{"--description", "menu"}, Files{"C.ZIP"}},
                    {{"--description", "DINER"}, Files{}},
                    {{"--description", "second line"}, Files{"A.ZIP"}},
                    // Any line as the catalog has it: header, file line,
                    // keyword continuation; not the decoration.
                    {{"--text", "Lib: 12"}, Files{"B.ZIP"}},
                    {{"--text", "ZIP/Asc"}, Files{"C.ZIP"}},
                    {{"--text", "DINER"}, Files{"A.ZIP"}},
                    {{"--text", "menu"}, Files{"A.ZIP", "C.ZIP"}},
                    {{"--text", "MIXED"}, Files{}},
                    {{"--text", "Avg/Wk"}, Files{}},
                    // Criteria of different options are ANDed.
                    {{"--text", "menu", "--library", "2"}, Files{"C.ZIP"}},
                    {{"--title", "modem", "--description", "Port"}, Files{}},
                    // librix's own kinds keep their rule: upper-cased, in the
                    // line librix tests, the catalog not folded.
                    {{"--keyword", "modem"}, Files{}},
                    {{"--keyword", "menu"}, Files{"A.ZIP"}},
                    {{"--keyword", "diner"}, Files{}},
                    {{"--keyword", "diner", "--all-keyword-lines"}, Files{"A.ZIP"}},
                });
}

TEST(QuerySelectTest, CaseAndCodePage) {
  TempDir dir;
  dir.Write("MIXED.CAT", kMixed);
  RunCases(dir, {
                    // UTF-8 criteria are matched as code page 437.
                    {{"--title", "Caf\xC3\xA9"}, Files{"A.ZIP"}},
                    {{"--title", "CAF\xC3\x89"}, Files{}},
                    {{"--title",
                      "\xC3\x9C"
                      "ber"},
                     Files{"B.ZIP"}},
                    // librix's kinds upper-case a to z only, as the prompt does: café
                    // becomes CAFé, which is not the keyword line's CAFÉ.
                    {{"--keyword", "caf\xC3\xA9"}, Files{}},
                    {{"--keyword", "CAF\xC3\x89"}, Files{"A.ZIP"}},
                    {{"--keyword",
                      "\xC3\xBC"
                      "ber"},
                     Files{"B.ZIP"}},
                    // -i folds the text and the catalog, accented letters too, for
                    // every text criterion.
                    {{"-i", "--keyword", "modem"}, Files{"A.ZIP"}},
                    {{"-i", "--keyword", "caf\xC3\xA9"}, Files{"A.ZIP"}},
                    {{"--ignore-case", "--title", "CAF\xC3\x89"}, Files{"A.ZIP"}},
                    {{"-i", "--title",
                      "\xC3\xBC"
                      "BER"},
                     Files{"B.ZIP"}},
                    {{"-i", "--title", "modem"}, Files{"A.ZIP", "C.ZIP"}},
                    {{"-i", "--description", "port"}, Files{"A.ZIP", "B.ZIP"}},
                    {{"-i", "--text", "lib:  1"}, Files{"A.ZIP"}},
                    {{"-i", "-e", "diner"}, Files{"A.ZIP"}},
                    // A text with no letter of a case pair is found as it is.
                    {{"-i", "--text", "1003]"}, Files{"C.ZIP"}},
                    // --raw takes the criteria as code page 437 bytes.
                    {{"--raw", "--title", "Caf\x82"}, Files{"A.ZIP"}},
                    {{"--raw", "--title", "Caf\xC3\xA9"}, Files{}},
                    {{"--raw", "-i", "--title", "CAF\x90"}, Files{"A.ZIP"}},
                });
}

TEST(QuerySelectTest, WholeWordsAndSeveralTexts) {
  TempDir dir;
  dir.Write("MIXED.CAT", kMixed);
  RunCases(dir, {
                    // "_" is a word byte, "," and "." are not; a line's ends
                    // bound a word.
                    {{"-w", "--description", "zmodem"}, Files{"B.ZIP"}},
                    {{"-w", "--description", "PORT"}, Files{"A.ZIP"}},
                    {{"-w", "--description", "A"}, Files{"A.ZIP"}},
                    {{"-w", "--description", "men"}, Files{}},
                    {{"-w", "--text", "menu"}, Files{"A.ZIP", "C.ZIP"}},
                    {{"-w", "--text", "scanner"}, Files{"B.ZIP"}},
                    // An accented letter is part of its word.
                    {{"-w", "--title", "Caf"}, Files{}},
                    {{"--word", "--title", "Caf\xC3\xA9"}, Files{"A.ZIP"}},
                    // A later place of the text may be the whole word.
                    {{"-w", "--text", "modem"}, Files{"A.ZIP", "B.ZIP"}},
                    {{"-w", "-i", "--text", "modem"}, Files{"A.ZIP", "B.ZIP"}},
                    // librix's kinds too: library 1, not 12.
                    {{"--library", "1"}, Files{"A.ZIP", "B.ZIP"}},
                    {{"-w", "--library", "1"}, Files{"A.ZIP"}},
                    // -e: any of the texts in any line (OR), ANDed with the rest.
                    {{"-e", "DINER", "-e", "Port"}, Files{"A.ZIP", "B.ZIP"}},
                    {{"-e", "DINER", "-e", "Port", "--library", "12"}, Files{"B.ZIP"}},
                    {{"-e", "nothing", "-e", "NOTES"}, Files{"C.ZIP"}},
                    {{"-e", "nothing"}, Files{}},
                    {{"-e", "scanner", "-e", "Caf\xC3\xA9", "-w"}, Files{"A.ZIP", "B.ZIP"}},
                    {{"-v", "-e", "DINER", "-e", "Port"}, Files{"C.ZIP"}},
                    // Repeated options of one kind are ANDed, as before.
                    {{"--text", "DINER", "--text", "Port"}, Files{}},
                });
}

TEST(QuerySelectTest, MaxCountPerCatalog) {
  TempDir dir;
  dir.Write("X.CAT", kMixed);
  dir.Write("Y.CAT", kMixed);
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--format", "json"});
    return test::RunQueryIn(dir.path(), args);
  };
  const std::vector<SelectCase> cases = {
      {{"-m", "1"}, Files{"X.CAT:A.ZIP", "Y.CAT:A.ZIP"}},
      {{"--max-count=2"}, Files{"X.CAT:A.ZIP", "X.CAT:B.ZIP", "Y.CAT:A.ZIP", "Y.CAT:B.ZIP"}},
      {{"-m", "1", "-i", "-e", "menu"}, Files{"X.CAT:A.ZIP", "Y.CAT:A.ZIP"}},
      // With -v, the first N entries that do not match.
      {{"-m", "1", "-v", "--text", "Caf"}, Files{"X.CAT:B.ZIP", "Y.CAT:B.ZIP"}},
      {{"-m", "2", "-v", "--text", "Caf"},
       Files{"X.CAT:B.ZIP", "X.CAT:C.ZIP", "Y.CAT:B.ZIP", "Y.CAT:C.ZIP"}},
      // The limit is per catalog, also when the output is sorted.
      {{"-m", "1", "--sort", "count", "-r", "-v", "--text", "Caf"},
       Files{"X.CAT:B.ZIP", "Y.CAT:B.ZIP"}},
      // As grep: a negative number sets no limit.
      {{"-m", "-1", "--text", "Caf"}, Files{"X.CAT:A.ZIP", "Y.CAT:A.ZIP"}},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const test::QueryResult r = run(c.args);
    EXPECT_EQ(Selected(r, true), c.files);
    EXPECT_EQ(r.status, 0);
  }
  // A count stops at N too: it is that of a selection of N entries.
  EXPECT_EQ(run({"-c", "-m", "2", "X.CAT"}).out, run({"-c", "--library", "1", "X.CAT"}).out);
  EXPECT_EQ(run({"-c", "-m", "1", "X.CAT"}).out, run({"-c", "--title", "modem", "X.CAT"}).out);
  // -m 0 reads nothing and writes nothing, even about a missing catalog.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-m", "0"}, {"-m", "0", "-c"}, {"-m", "0", "MISSING.CAT"}}) {
    const test::QueryResult r = test::RunQueryIn(dir.path(), args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
}

TEST(QuerySelectTest, NoMessagesAboutFilesButTheStatusTells) {
  TempDir dir;
  dir.Write("GOOD.CAT", kMixed);
  dir.Write("TEXT.CAT", CrLf({"just a text file", "with no entry"}));
  std::filesystem::create_symlink("nowhere", dir.PathOf("LINK.CAT"));
  std::filesystem::create_directory(dir.PathOf("EMPTY"));
  const std::vector<std::string> files = {"GOOD.CAT", "MISSING.CAT", "LINK.CAT", "TEXT.CAT",
                                          "EMPTY"};
  std::vector<std::string> args = {"--format", "json", "--text", "ZIP/Asc"};
  args.insert(args.end(), files.begin(), files.end());
  const test::QueryResult loud = test::RunQueryIn(dir.path(), args);
  EXPECT_EQ(loud.status, 2);
  // A directory is looked into before any catalog is read.
  EXPECT_EQ(loud.err,
            "librix-query: EMPTY: no *.CAT files\n"
            "librix-query: MISSING.CAT: cannot open: File not found\n"
            "librix-query: LINK.CAT: cannot open: File not found\n"
            "librix-query: TEXT.CAT: not a catalog: no header line\n");
  args.push_back("-s");
  const test::QueryResult quiet = test::RunQueryIn(dir.path(), args);
  EXPECT_EQ(quiet.status, 2);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, loud.out);
  EXPECT_EQ(Selected(quiet), Files{"C.ZIP"});
  // What is no problem of a file is still said.
  const test::QueryResult noCatalogs =
      test::RunQueryIn(dir.PathOf("EMPTY"), {"-s", "--no-messages"});
  EXPECT_EQ(noCatalogs.status, 2);
  EXPECT_EQ(noCatalogs.err, "librix-query: no *.CAT files in " + dir.PathOf("EMPTY") + "\n");
}

TEST(QuerySelectTest, CriteriaCodePage437CannotHoldAreRefused) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--title", "5 \xE2\x82\xAC"}, "--title: not in code page 437: '\xE2\x82\xAC' (U+20AC)"},
      {{"-e", "x", "-e", "\xF0\x9F\x98\x80"},
       "-e: not in code page 437: '\xF0\x9F\x98\x80' (U+1F600)"},
      {{"--keyword", "\xC2\x85"}, "--keyword: not in code page 437: '\xC2\x85' (U+0085)"},
      {{"--user", "CAF\xC9"}, "--user: not UTF-8 (--raw takes the bytes as they are): CAF\xC9"},
      {{"--text", "\xC0\xAF"}, "--text: not UTF-8 (--raw takes the bytes as they are): \xC0\xAF"},
      {{"--text", "\xED\xA0\x80"},
       "--text: not UTF-8 (--raw takes the bytes as they are): \xED\xA0\x80"},
      {{"-m", "x"}, "invalid max count"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    QueryOptions o;
    std::string error;
    EXPECT_FALSE(ParseQueryArgs(args, o, error));
    EXPECT_EQ(error, message);
  }
  // Every character the output shows can be asked for: the glyphs of the
  // control bytes among them.
  QueryOptions o;
  std::string error;
  ASSERT_TRUE(ParseQueryArgs(
      {"--text", "\xE2\x86\x90\xE2\x8C\x82\xC2\xA0\xCE\xB1\t", "--raw", "--title", "\xE2\x82\xAC"},
      o, error))
      << error;
  ASSERT_EQ(o.criteria.specs.size(), 2u);
  EXPECT_EQ(o.criteria.specs[0].SearchText, "\xE2\x86\x90\xE2\x8C\x82\xC2\xA0\xCE\xB1\t");
  ASSERT_TRUE(ParseQueryArgs({"--text", "\xE2\x86\x90\xE2\x8C\x82\xC2\xA0\xCE\xB1\t"}, o, error))
      << error;
  EXPECT_EQ(o.criteria.specs[0].SearchText, "\x1B\x7F\xFF\xE0\t");
}

}  // namespace
}  // namespace librix
