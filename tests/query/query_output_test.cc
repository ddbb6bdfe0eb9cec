// What librix-query writes for scripts: the counts and names of -c, -l and
// -L (with -Z), the entries' numbers and offsets of -n, the columns of
// --fields, and --format sql, loaded into sqlite3 where it is installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "query/query_options.h"
#include "query/query_run.h"
#include "support/flow.h"
#include "support/query_run.h"

namespace librix {
namespace {

using test::CrLf;
using test::TempDir;
using Result = test::QueryResult;
using namespace std::string_view_literals;

// Three entries; the third has no real date (31 February).
const std::vector<std::string_view> kForumLines = {
    "Library catalog",
    "",
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : It's \"quoted\"",
    "  Keywords: ATO MODEM",
    "",
    "  Two lines",
    "  of text.",
    "[72000,2002]    Lib: 12",
    "MODEM2.ZIP/Bin  Bytes:  99999, Count:  150, 15-Mar-92",
    "",
    "  Title   : Modem setup",
    "  Keywords: MODEM HAYES",
    "[70000,1001]    Lib:  2",
    "NOTES.TXT/Asc   Bytes: 100000, Count:   40, 31-Feb-92",
    "",
    "  Title   : Notes",
    "  Keywords: NOTES",
};

std::string Joined(const std::vector<std::string_view>& lines, std::string_view end) {
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += end;
  }
  return out;
}

const std::string kForum = Joined(kForumLines, "\r\n");

// A name with an escape sequence, a BEL and a byte that is no UTF-8.
const std::string kOddName = "X\x1B]2;t\x07\xFF.CAT";

std::string Nul(std::string_view a, std::string_view b) {
  return std::string(a) + '\0' + std::string(b);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct OutputCase {
  std::vector<std::string> args;
  std::string out;
  int status = kQueryMatched;
  bool terminal = false;
};

void RunCases(const TempDir& dir, const std::vector<OutputCase>& cases) {
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + (c.terminal ? " to a terminal" : ""));
    const Result r = test::RunQueryIn(dir.path(), c.args, {}, c.terminal);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status) << r.err;
  }
}

// The bare count for one catalog, NAME:COUNT for several or for a
// directory, the total only when asked for, and the same lines whatever
// the format.
TEST(QueryOutputTest, CountsOfOneAndOfSeveralCatalogs) {
  TempDir dir;
  dir.Write("A.CAT", kForum);
  dir.Write("B.CAT", kForum);
  std::filesystem::create_directory(dir.PathOf("sub"));
  dir.Write("sub/C.CAT", kForum);
  RunCases(
      dir,
      {
          {{"-c", "A.CAT"}, "3\n"},
          {{"-c", "--user", "70000", "A.CAT", "B.CAT"}, "A.CAT:2\nB.CAT:2\n"},
          {{"-c", "--total", "--user", "70000", "A.CAT", "B.CAT"}, "A.CAT:2\nB.CAT:2\ntotal:4\n"},
          {{"-c", "--total", "A.CAT"}, "3\ntotal:3\n"},
          {{"-cZ", "A.CAT", "B.CAT"}, Nul("A.CAT", "3\n") + Nul("B.CAT", "3\n")},
          {{"-cZ", "A.CAT"}, "3\n"},
          {{"--null", "-c", "--total", "-v", "--keyword", "HAYES", "A.CAT", "B.CAT"},
           Nul("A.CAT", "2\n") + Nul("B.CAT", "2\n") + Nul("total", "4\n")},
          // A directory names its catalogs, however many it holds.
          {{"-c", "sub"}, "sub/C.CAT:3\n"},
          {{"-c"}, "A.CAT:3\nB.CAT:3\n"},
          {{"-c", "--format", "csv", "--keyword", "HAYES", "A.CAT", "B.CAT"}, "A.CAT:1\nB.CAT:1\n"},
          {{"-c", "--format", "json", "--total", "--keyword", "NONE", "A.CAT"},
           "0\ntotal:0\n",
           kQueryNoMatch},
          {{"-c", "--format", "sql", "A.CAT", "B.CAT"}, "A.CAT:3\nB.CAT:3\n"},
      });
}

// The names of -l and -L are the directory's bytes, unless a terminal shows
// them; -Z ends each with NUL; the later of -l and -L counts; the status is
// grep's (0 when an entry was selected anywhere).
TEST(QueryOutputTest, NamesOfCatalogsWithAndWithoutAnEntry) {
  TempDir dir;
  dir.Write(kOddName, kForum);
  dir.Write("N.CAT", CrLf({"[70000,1001]    Lib:  2", "NOTES.TXT/Asc   Bytes: 1, Count: 4"}));
  dir.Write("NOT.CAT", "no catalog\r\n");
  const std::string shown = "X?]2;t?\xEF\xBF\xBD.CAT";
  const std::vector<std::string> hayes = {"--keyword", "HAYES", kOddName, "N.CAT"};
  const auto with = [&](std::vector<std::string> args) {
    args.insert(args.end(), hayes.begin(), hayes.end());
    return args;
  };
  RunCases(
      dir,
      {
          {with({"-l"}), kOddName + "\n"},
          {with({"-L"}), "N.CAT\n"},
          {with({"-lZ"}), kOddName + '\0'},
          {with({"--files-without-match", "--null"}), std::string("N.CAT") + '\0'},
          {with({"-l", "-L"}), "N.CAT\n"},
          {with({"-L", "--files-with-matches"}), kOddName + "\n"},
          {with({"-c"}), kOddName + ":1\nN.CAT:0\n"},
          {with({"-cZ"}), Nul(kOddName, "1\n") + Nul("N.CAT", "0\n")},
          // A terminal gets them showable, as the messages are.
          {with({"-l"}), shown + "\n", kQueryMatched, true},
          {with({"-c"}), shown + ":1\nN.CAT:0\n", kQueryMatched, true},
          {with({"-lZ"}), shown + '\0', kQueryMatched, true},
          // No entry anywhere: every catalog listed, and status 1 as in grep.
          {{"-L", "--keyword", "NONE", kOddName, "N.CAT"}, kOddName + "\nN.CAT\n", kQueryNoMatch},
          // A file that is not a catalog is no catalog without an entry.
          {{"-L", "--keyword", "NONE", "NOT.CAT", "N.CAT"}, "N.CAT\n", kQueryError},
          {{"-L", "--keyword", "NONE", "MISSING.CAT"}, "", kQueryError},
      });
}

// -n: the entry's number in its catalog (from 1) and the byte offset of its
// header line, found here in the catalog's own bytes, with either line end,
// for entries the text search passes over unread, after --sort, and in each
// format.
TEST(QueryOutputTest, EntryNumbersAndOffsetsInEachFormat) {
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    TempDir dir;
    const std::string bytes = Joined(kForumLines, end);
    dir.Write("A.CAT", bytes);
    dir.Write("B.CAT", bytes);
    std::vector<std::string> offsets;
    for (size_t at = 0; (at = bytes.find("]    Lib:", at)) != std::string::npos; ++at) {
      offsets.push_back(std::to_string(bytes.rfind('[', at)));
    }
    ASSERT_EQ(offsets.size(), 3u);
    const std::vector<std::string> csv = {"-n", "--format", "csv", "--fields",
                                          "catalog,entry,offset,file"};

    // Each line of a text entry begins with NUMBER:OFFSET:.
    Result r = test::RunQueryIn(dir.path(), {"-n", "--user", "72000", "A.CAT"});
    const std::string prefix = "2:" + offsets[1] + ":";
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0].substr(0, prefix.size() + 16), prefix + "[72000,2002]    ");
    EXPECT_EQ(lines[1].substr(0, prefix.size() + 10), prefix + "MODEM2.ZIP");
    for (const std::string& line : lines) EXPECT_TRUE(line.starts_with(prefix)) << line;

    // Text between entries stays a blank line.
    r = test::RunQueryIn(dir.path(), {"-n", "--user", "70000", "A.CAT"});
    EXPECT_NE(r.out.find("\n\n3:" + offsets[2] + ":[70000,1001]"), std::string::npos) << r.out;

    // The default columns gain entry and offset after the catalog.
    r = test::RunQueryIn(dir.path(), {"-n", "--format", "csv", "--user", "70000", "A.CAT"});
    EXPECT_TRUE(r.out.starts_with("catalog,entry,offset,library,file,type,")) << r.out;
    EXPECT_NE(r.out.find("\r\nA.CAT,1," + offsets[0] + ",1,ATO68B.EXE,"), std::string::npos);
    EXPECT_NE(r.out.find("\r\nA.CAT,3," + offsets[2] + ",2,NOTES.TXT,"), std::string::npos);

    r = test::RunQueryIn(dir.path(), {"-n", "--format", "json", "--keyword", "NOTES", "A.CAT"});
    const auto j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(j["entry"], 3);
    EXPECT_EQ(std::to_string(j["offset"].get<int64_t>()), offsets[2]);
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 4),
              (std::vector<std::string>{"catalog", "entry", "offset", "library"}));

    // The entry column asked for without -n is counted all the same.
    r = test::RunQueryIn(
        dir.path(), {"--format", "csv", "--fields", "entry,file", "--keyword", "NOTES", "A.CAT"});
    EXPECT_EQ(r.out, "entry,file\r\n3,NOTES.TXT\r\n");

    // Numbers count in each catalog, and stay with their entries when sorted.
    std::vector<std::string> args = csv;
    for (const char* a : {"--sort", "count", "--keyword", "MODEM", "A.CAT", "B.CAT"}) {
      args.push_back(a);
    }
    r = test::RunQueryIn(dir.path(), args);
    EXPECT_EQ(r.out,
              "catalog,entry,offset,file\r\n"
              "A.CAT,2," +
                  offsets[1] +
                  ",MODEM2.ZIP\r\n"
                  "B.CAT,2," +
                  offsets[1] +
                  ",MODEM2.ZIP\r\n"
                  "A.CAT,1," +
                  offsets[0] +
                  ",ATO68B.EXE\r\n"
                  "B.CAT,1," +
                  offsets[0] + ",ATO68B.EXE\r\n");
  }
}

// In SQL the two are INTEGER columns; in an older capture the offset is
// that of the entry's "[ppn]" line, or of its entry line when it has none.
TEST(QueryOutputTest, EntryNumbersInSqlAndInAnOlderCapture) {
  TempDir dir;
  dir.Write("A.CAT", kForum);
  Result r = test::RunQueryIn(dir.path(), {"-n", "--format", "sql", "--fields", "entry,offset,file",
                                           "--keyword", "NOTES", "A.CAT"});
  EXPECT_NE(
      r.out.find("CREATE TABLE \"entries\" (\"entry\" INTEGER, \"offset\" INTEGER, "
                 "\"file\" TEXT);\nINSERT INTO \"entries\" VALUES (3, " +
                 std::to_string(kForum.find("[70000,1001]    Lib:  2")) + ", 'NOTES.TXT');\n"),
      std::string::npos)
      << r.out;

  const std::string capture = "PBLIB.CAT";
  std::filesystem::copy_file(
      std::string(LIBRIX_SOURCE_DIR) + "/tests/fixtures/real-catalogs/" + capture,
      dir.PathOf(capture));
  const std::string bytes = dir.Read(capture);
  r = test::RunQueryIn(dir.path(),
                       {"-n", "--format", "json", "--fields", "entry,offset,file", capture});
  const std::vector<std::string> rows = Lines(r.out);
  ASSERT_GT(rows.size(), 10u);
  bool sawPpn = false;
  bool sawBare = false;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    const auto j = nlohmann::json::parse(rows[i]);
    EXPECT_EQ(j["entry"], static_cast<int64_t>(i + 1));
    const auto offset = j["offset"].get<size_t>();
    ASSERT_LT(offset, bytes.size());
    ASSERT_TRUE(offset == 0 || bytes[offset - 1] == '\n');
    std::string_view line = std::string_view(bytes).substr(offset);
    if (line.starts_with('[')) {
      sawPpn = true;
      line = line.substr(line.find('\n') + 1);
    } else {
      sawBare = true;
    }
    const std::string file = j["file"];
    EXPECT_TRUE(line.starts_with(file) && (line[file.size()] == '/' || line[file.size()] == ' '))
        << line.substr(0, 40);
  }
  EXPECT_TRUE(sawPpn && sawBare);
}

// --fields picks and orders the columns of every format; -n adds nothing
// to a list given; text gets one line per entry, a tab between values.
TEST(QueryOutputTest, FieldsPickAndOrderTheColumns) {
  TempDir dir;
  dir.Write("A.CAT", kForum);
  RunCases(dir,
           {
               {{"--format", "csv", "--fields", "count,file", "A.CAT"},
                "count,file\r\n3909,ATO68B.EXE\r\n150,MODEM2.ZIP\r\n40,NOTES.TXT\r\n"},
               {{"--format", "csv", "-n", "--fields", "file", "--user", "72000", "A.CAT"},
                "file\r\nMODEM2.ZIP\r\n"},
               {{"--format", "json", "--fields", "file,entry,date_iso", "--user", "70000", "A.CAT"},
                "{\"file\":\"ATO68B.EXE\",\"entry\":1,\"date_iso\":\"1991-10-26\"}\n"
                "{\"file\":\"NOTES.TXT\",\"entry\":3,\"date_iso\":null}\n"},
               {{"--fields", "file,date_iso,title,description,catalog", "--user", "70000", "A.CAT"},
                "ATO68B.EXE\t1991-10-26\tIt's \"quoted\"\tTwo lines of text.\tA.CAT\n"
                "NOTES.TXT\t\tNotes\t\tA.CAT\n"},
               {{"--format", "sql", "--fields", "bytes,title", "--keyword", "HAYES", "A.CAT"},
                "BEGIN;\nDROP TABLE IF EXISTS \"entries\";\n"
                "CREATE TABLE \"entries\" (\"bytes\" INTEGER, \"title\" TEXT);\n"
                "INSERT INTO \"entries\" VALUES (99999, 'Modem setup');\nCOMMIT;\n"},
           });
}

// Refused command lines: each reason, the known names listed for a field.
TEST(QueryOutputTest, RefusedFieldsTablesAndCombinations) {
  const std::string known =
      " (the fields are catalog,entry,offset,library,file,type,user,date,date_iso,bytes,count,"
      "weeks,avg_per_week,title,keywords,description)";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--fields", "file,bogus"}, "--fields: unknown field: bogus" + known},
      {{"--fields", "File"}, "--fields: unknown field: File" + known},
      {{"--fields="}, "--fields: an empty name" + known},
      {{"--fields", "file,,count"}, "--fields: an empty name" + known},
      {{"--fields", "file,"}, "--fields: an empty name" + known},
      {{"--fields", "file,count,file"}, "--fields: the field file is given twice"},
      {{"--format", "cat", "--fields", "file"},
       "--fields: a catalog (--format cat) has its own layout"},
      {{"-n", "--format=cat"}, "-n: a catalog (--format cat) has its own layout"},
      {{"--table", "t"}, "--table: names the table of --format sql, which is not given"},
      {{"--total"}, "--total: adds to the counts of -c, which is not given"},
      {{"--format", "sql", "--table="}, "--table: the name is empty"},
      {{"--format", "sql", "--table", "a\nb"},
       "--table: not a name of printable UTF-8 characters: a\nb"},
      {{"--format", "sql", "--table", "a\xFF"},
       "--table: not a name of printable UTF-8 characters: a\xFF"},
      {{"--format", "sql", "--table", "SQLite_master"},
       "--table: names beginning with sqlite_ are SQLite's own: SQLite_master"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    QueryOptions options;
    std::string error;
    EXPECT_FALSE(ParseQueryArgs(args, options, error));
    EXPECT_EQ(error, message);
  }
}

// Runs shell text in `dir`, "$Q" the built librix-query; standard error
// kept apart.
Result Shell(const TempDir& dir, const std::string& command) {
  Result r;
  const std::string line = "cd '" + dir.path() + "' && Q='" LIBRIX_QUERY_BINARY "' && { " +
                           command + " ; } 2>'" + dir.PathOf(".err") + "' </dev/null";
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    r.out.append(buffer, got);
  }
  const int wait = ::pclose(pipe);
  r.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  r.err = dir.Read(".err");
  return r;
}

TEST(QueryOutputTest, TheProgramRefusesAnUnknownFieldWithStatus2) {
  TempDir dir;
  dir.Write("A.CAT", kForum);
  const Result r = Shell(dir, "\"$Q\" --fields file,size A.CAT");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(
      r.err.starts_with("librix-query: --fields: unknown field: size (the fields are "
                        "catalog,entry,offset,"))
      << r.err;
}

// A catalog whose texts hold quotes, a NUL, an escape and code page 437,
// named with a quote and a byte that is no UTF-8.
const std::string kAwkward = CrLf({
    "[70000,1001]    Lib:  3",
    "O'NE.ZIP/Bin    Bytes:   1234, Count:   10, 15-Mar-92",
    "",
    "  Title   : it's a\0b \x1B[2J \x9B"sv,
    "  Keywords: Q'S",
    "",
    "  line '1'",
    "  line 2;",
    // No real date: as old as librix makes such an entry, 5200 weeks.
    "[70000,1001]    Lib:  4",
    "BAD.ZIP/Bin     Bytes:      1, Count:    1, 99-Xyz-92",
});
const std::string kAwkwardName = "O'\xFF.CAT";

TEST(QueryOutputTest, SqlQuotesEveryStringAndTypesTheColumns) {
  TempDir dir;
  dir.Write(kAwkwardName, kAwkward);
  const Result r = test::RunQueryIn(
      dir.path(), {"--format", "sql", "--as-of", "1992-03-15", "--table", "my \"t\"", "."});
  EXPECT_EQ(r.status, kQueryMatched) << r.err;
  const std::string table = "\"my \"\"t\"\"\"";
  EXPECT_EQ(
      r.out,
      "BEGIN;\n"
      "DROP TABLE IF EXISTS " +
          table +
          ";\n"
          "CREATE TABLE " +
          table +
          " (\"catalog\" TEXT, \"library\" INTEGER, \"file\" TEXT, \"type\" TEXT, \"user\" TEXT, "
          "\"date\" TEXT, \"date_iso\" TEXT, \"bytes\" INTEGER, \"count\" INTEGER, \"weeks\" "
          "INTEGER, \"avg_per_week\" INTEGER, \"title\" TEXT, \"keywords\" TEXT, "
          "\"description\" TEXT);\n"
          "INSERT INTO " +
          table +
          " VALUES ('./O''\xEF\xBF\xBD.CAT', 3, 'O''NE.ZIP', 'Bin', '70000,1001', '15-Mar-92', "
          "'1992-03-15', 1234, 10, 0, 10, 'it''s a b \xE2\x86\x90[2J \xC2\xA2', 'Q''S', "
          "'line ''1''\nline 2;');\n"
          "INSERT INTO " +
          table +
          " VALUES ('./O''\xEF\xBF\xBD.CAT', 4, 'BAD.ZIP', 'Bin', '70000,1001', '99-Xyz-92', "
          "NULL, 1, 1, 5200, 0, '', '', '');\n"
          "COMMIT;\n");
  // No selected entry still makes the table, empty.
  const Result none = test::RunQueryIn(
      dir.path(), {"--format", "sql", "--keyword", "NONE", "--fields", "file", "."});
  EXPECT_EQ(none.status, kQueryNoMatch);
  EXPECT_EQ(none.out,
            "BEGIN;\nDROP TABLE IF EXISTS \"entries\";\n"
            "CREATE TABLE \"entries\" (\"file\" TEXT);\nCOMMIT;\n");
}

// Loaded twice into one database, the rows are there once, typed, their
// texts whole; a table name made to look like SQL is only a name.
TEST(QueryOutputTest, SqlLoadsIntoSqliteTwiceWithoutRepeats) {
  if (std::system("command -v sqlite3 >/dev/null") != 0) GTEST_SKIP() << "no sqlite3";
  TempDir dir;
  dir.Write("A.CAT", kForum);
  dir.Write(kAwkwardName, kAwkward);
  const std::string hostile = "'x\"; DROP TABLE entries; --'";
  for (int run = 0; run < 2; ++run) {
    const Result load = Shell(dir,
                              "\"$Q\" --format sql . | sqlite3 f.db && "
                              "\"$Q\" --format sql --table " +
                                  hostile + " --fields file A.CAT | sqlite3 f.db");
    ASSERT_EQ(load.status, 0) << load.err;
  }
  dir.Write("q.sql",
            "select count(*), sum(count >= 1000) from entries;\n"
            "select typeof(count), typeof(date_iso), date_iso from entries"
            " where file = 'ATO68B.EXE';\n"
            "select quote(date_iso) from entries where file = 'NOTES.TXT';\n"
            "select title from entries where file = 'ATO68B.EXE';\n"
            "select description from entries where file = 'O''NE.ZIP';\n"
            "select catalog from entries where library = 3;\n"
            "select count(*) from \"x\"\"; DROP TABLE entries; --\";\n"
            "select name from sqlite_master where type = 'table' order by name;\n");
  const Result q = Shell(dir, "sqlite3 f.db < q.sql");
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_EQ(q.out,
            "5|1\n"
            "integer|text|1991-10-26\n"
            "NULL\n"
            "It's \"quoted\"\n"
            "line '1'\nline 2;\n"
            "./O'\xEF\xBF\xBD.CAT\n"
            "3\n"
            "entries\n"
            "x\"; DROP TABLE entries; --\n");
}

}  // namespace
}  // namespace librix
