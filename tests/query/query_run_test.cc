// Whole runs of librix-query: on temporary directories through RunQuery, and
// through the built program where the process around it matters (standard
// input, getopt_long's messages), beside grep's own behaviour.
#include "query/query_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "catalog/dates.h"
#include "support/flow.h"
#include "support/query_run.h"

namespace librix {
namespace {

using test::TempDir;

using Result = test::QueryResult;

Result Query(const TempDir& dir, const std::vector<std::string>& args,
             QueryEnvironment environment = {}) {
  return test::RunQueryIn(dir.path(), args, std::move(environment));
}

// Runs `command` (shell text) in `dir`; "$Q" is the built librix-query.
// Standard input is /dev/null unless the command says otherwise, so that the
// test's own input never decides what is searched.
Result RunShell(const TempDir& dir, const std::string& command) {
  Result r;
  const std::string errFile = dir.PathOf("stderr.out");
  const std::string line = "cd '" + dir.path() + "' && Q='" LIBRIX_QUERY_BINARY "' && { " +
                           command + " ; } 2>'" + errFile + "' </dev/null";
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, got);
  const int wait = ::pclose(pipe);
  r.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  r.err = dir.Read("stderr.out");
  return r;
}

Result RunBinary(const TempDir& dir, const std::string& args) {
  return RunShell(dir, "\"$Q\" " + args);
}

// Two entries: 72000,2002's in library 12, 70000,1001's in library 2.
const std::string kSmall = test::CrLf({
    "Library catalog",
    "",
    "[72000,2002]    Lib: 12",
    "MODEM2.ZIP/Bin  Bytes:  99999, Count:  150, 15-Mar-92",
    "",
    "  Title   : Modem setup strings",
    "  Keywords: MODEM HAYES INIT",
    "",
    "[70000,1001]    Lib:  2",
    "NOTES.TXT/Asc   Bytes: 100000, Count:   40, 01-Jan-92",
    "",
    "  Title   : Notes",
    "  Keywords: NOTES",
});

TEST(QueryRunTest, CatalogsFoundAndSortedAsLibrixDoes) {
  TempDir dir;
  for (const char* name : {"b.cat", "AB.CAT", "A.CAT", "notes.txt", "C.CAT.BAK"})
    dir.Write(name, "");
  std::filesystem::create_directory(dir.PathOf("D.CAT"));
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(FindCatalogs(dir.path(), names, error));
  EXPECT_EQ(names, (std::vector<std::string>{"A.CAT", "AB.CAT", "b.cat"}));
}

TEST(QueryRunTest, NoCatalogsIsAnError) {
  TempDir dir;
  dir.Write("README.TXT", "x\r\n");
  const Result r = Query(dir, {});
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "librix-query: no *.CAT files in " + dir.path() + "\n");
}

TEST(QueryRunTest, MissingCatalogIsNamedAndTheOthersAreStillSearched) {
  TempDir dir;
  dir.Write("HERE.CAT", kSmall);
  const Result r = Query(dir, {"--count", "NOPE.CAT", "HERE.CAT", "ALSO.CAT"});
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.err,
            "librix-query: NOPE.CAT: cannot open: File not found\n"
            "librix-query: ALSO.CAT: cannot open: File not found\n");
  EXPECT_EQ(r.out, "HERE.CAT:2\n");
}

// A directory argument stands for its catalogs, in librix's order, named
// below it; one without catalogs is an error, as no catalogs at all is.
TEST(QueryRunTest, DirectoryArguments) {
  TempDir dir;
  std::filesystem::create_directories(dir.PathOf("forum/old"));
  std::filesystem::create_directory(dir.PathOf("empty"));
  dir.Write("forum/b.cat", kSmall);
  dir.Write("forum/A.CAT", kSmall);
  dir.Write("forum/old/C.CAT", kSmall);  // not searched: no recursion
  dir.Write("TOP.CAT", kSmall);
  Result r = Query(dir, {"-c", "forum", "TOP.CAT", "forum/"});
  EXPECT_EQ(r.status, kQueryMatched);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "forum/A.CAT:2\nforum/b.cat:2\nTOP.CAT:2\nforum/A.CAT:2\nforum/b.cat:2\n");
  r = Query(dir, {"-l", "--user", "72000", "."});
  EXPECT_EQ(r.out, "./TOP.CAT\n");
  r = Query(dir, {"-c", "empty", "TOP.CAT"});
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.err, "librix-query: empty: no *.CAT files\n");
  EXPECT_EQ(r.out, "TOP.CAT:2\n");
}

// "-" reads standard input (here a file standing for it); so does a run
// without catalogs when standard input is a pipe or a file.
TEST(QueryRunTest, StandardInputAsACatalog) {
  TempDir dir;
  dir.Write("input", kSmall);
  dir.SetTime("input", 1992, 3, 15);
  dir.Write("HERE.CAT", kSmall);
  QueryEnvironment file;
  file.inputPath = dir.PathOf("input");
  file.input = QueryInput::kFile;
  Result r = Query(dir, {"-c"}, file);
  EXPECT_EQ(r.out, "2\n");
  r = Query(dir, {"-c", "HERE.CAT", "-"}, file);
  EXPECT_EQ(r.out, "HERE.CAT:2\n(standard input):2\n");
  // A file's date counts for ages; the decorated line names "(stdin)".
  r = Query(dir, {"--user", "72000"}, file);
  EXPECT_TRUE(r.out.starts_with("[72000,2002]    Lib: 12    (stdin)")) << r.out;
  EXPECT_NE(r.out.find("Wks:   0\n"), std::string::npos) << r.out;
  // Standard input that is neither (a terminal, /dev/null) is not read.
  file.input = QueryInput::kOther;
  r = Query(dir, {"-c"}, file);
  EXPECT_EQ(r.out, "HERE.CAT:2\n");
}

TEST(QueryRunTest, ThePipeOfTheProgram) {
  TempDir dir;
  dir.Write("S.CAT", kSmall);
  dir.SetTime("S.CAT", 1992, 3, 15);
  dir.Write("OTHER.CAT", kSmall);
  // No catalog and a pipe: standard input, not the directory.
  Result r = RunShell(dir, "cat S.CAT | \"$Q\" -c");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2\n");
  r = RunShell(dir, "cat S.CAT | \"$Q\" -c OTHER.CAT -");
  EXPECT_EQ(r.out, "OTHER.CAT:2\n(standard input):2\n");
  // A redirected file, as "-": its own date is the reference of ages.
  r = RunShell(dir, "\"$Q\" --format json --user 72000 - < S.CAT");
  EXPECT_EQ(nlohmann::json::parse(r.out)["weeks"], 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["catalog"], "(standard input)");
  // /dev/null is no pipe: the directory is searched.
  r = RunBinary(dir, "-c");
  EXPECT_EQ(r.out, "OTHER.CAT:2\nS.CAT:2\n");

  // A pipe has no date: ages count to today, unless --as-of says otherwise.
  const auto weeksToday = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return EntryWeeks("15-Mar-92", DayNumber(local.tm_year, local.tm_mon + 1, local.tm_mday));
  };
  const int before = weeksToday();
  r = RunShell(dir, "cat S.CAT | \"$Q\" --format json --user 72000");
  const int after = weeksToday();
  const int weeks = nlohmann::json::parse(r.out)["weeks"];
  EXPECT_TRUE(weeks == before || weeks == after) << weeks << " " << before;
  r = RunShell(dir, "cat S.CAT | \"$Q\" --format json --user 72000 --as-of 1992-09-13");
  EXPECT_EQ(nlohmann::json::parse(r.out)["weeks"], 26);
}

// Standard input is read once: a second "-" finds it at its end, whether it
// is a pipe or a redirected file, as grep's second "-" reads nothing.
TEST(QueryRunTest, ASecondDashReadsNothingFromAPipeOrAFile) {
  TempDir dir;
  dir.Write("S.CAT", kSmall);
  dir.Write("OTHER.CAT", kSmall);
  const std::string again =
      "librix-query: (standard input): not a catalog: the file is empty (standard input was "
      "read before)\n";
  for (const std::string& input : {std::string("cat S.CAT | \"$Q\""), std::string("\"$Q\"")}) {
    const std::string redirect = input == "\"$Q\"" ? " < S.CAT" : "";
    SCOPED_TRACE(input);
    Result r = RunShell(dir, input + " -c - OTHER.CAT -" + redirect);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "(standard input):2\nOTHER.CAT:2\n");
    EXPECT_EQ(r.err, again);
    r = RunShell(dir, input + " --format csv --user 72000 - -" + redirect);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;  // header, one row
    EXPECT_EQ(r.err, again);
  }
}

// The statuses of grep: 0 selected, 1 none, 2 an error; -q stops at the
// first entry and answers 0 even after an error, as grep -q does.
TEST(QueryRunTest, ExitStatusesAsGrepHasThem) {
  TempDir dir;
  dir.Write("A.CAT", "not a catalog\r\n");
  dir.Write("B.CAT", kSmall);
  dir.Write("C.CAT", "not one either\r\n");
  dir.Write("lines", "x\nmodem\n");
  struct Case {
    std::string ours;
    std::string grep;  // the same question to grep, on a plain file
    int status;
    std::string err;
  };
  const std::string notACatalog = ": not a catalog: no header line\n";
  const std::vector<Case> cases = {
      {"-q --user 72000 B.CAT", "-q modem lines", 0, ""},
      {"-q --user 99999 B.CAT", "-q zzz lines", 1, ""},
      {"-q --user 72000 B.CAT C.CAT", "-q modem lines NONE", 0, ""},  // stopped before C.CAT
      {"-q --user 72000 A.CAT B.CAT", "-q modem NONE lines", 0,
       "librix-query: A.CAT" + notACatalog},
      {"-c --user 72000 A.CAT B.CAT", "-c modem NONE lines", 2,
       "librix-query: A.CAT" + notACatalog},
      {"-v B.CAT", "-v '' lines", 1, ""},  // every entry meets no criterion at all
      {"-l -v --user 72000 B.CAT", "-l -v modem lines", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ours);
    const Result r = RunBinary(dir, c.ours);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(RunShell(dir, "grep " + c.grep + " >/dev/null 2>&1").status, c.status);
  }
}

TEST(QueryRunTest, ProgramHelpVersionAndWrongCommandLines) {
  TempDir dir;
  Result r = RunBinary(dir, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("Usage: librix-query [OPTION]... [CATALOG]...\n"));
  for (const char* help : {"-h", "-hV", "--he"}) EXPECT_EQ(RunBinary(dir, help).out, r.out) << help;
  r = RunBinary(dir, "-V");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("librix-query ") + LIBRIX_VERSION + "\n");
  EXPECT_EQ(RunBinary(dir, "--version").out, r.out);
  r = RunBinary(dir, "--keyword modem");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "librix-query: no *.CAT files in the current directory\n");

  // getopt_long's own messages, then grep's two lines of usage and advice;
  // where grep has the same option, its first line is ours with its name.
  const std::string hint =
      "Usage: librix-query [OPTION]... [CATALOG]...\n"
      "Try 'librix-query --help' for more information.\n";
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"--bogus", "unrecognized option '--bogus'", "--bogus x"},
      {"-k", "invalid option -- 'k'", "-k x"},
      {"-cj", "invalid option -- 'j'", "-cj x"},
      {"--count=3", "option '--count' doesn't allow an argument", "--count=3 x"},
      {"--keyword", "option '--keyword' requires an argument", ""},
      {"--co", "option '--co' is ambiguous; possibilities: '--count' '--count-max' '--count-min'",
       ""},
      {"--count-min abc", "--count-min: not a number: abc", ""},
      {"--size-max 1.5e3", "--size-max: not a number: 1.5e3", ""},
      {"--count-min ''", "--count-min: not a number: ''", ""},
      {"--size-min=", "--size-min: not a number: ''", ""},
      {"--as-of 92-04-01", "--as-of: not a date (YYYY-MM-DD): 92-04-01", ""},
      {"--format xml", "--format: unknown format: xml (text, csv, json, cat or sql)", ""},
      {"-m abc", "invalid max count", "-m abc x"},
      {"-m", "option requires an argument -- 'm'", "-m"},
      {"-ie", "option requires an argument -- 'e'", "-ie"},
      // A criterion that code page 437 cannot hold, or that is no UTF-8.
      {"--title '5 \xE2\x82\xAC'", "--title: not in code page 437: '\xE2\x82\xAC' (U+20AC)", ""},
      {"--user \"$(printf 'CAF\\311')\"",
       "--user: not UTF-8 (--raw takes the bytes as they are): CAF\xEF\xBF\xBD", ""},
      {"-e \"$(printf '\\302\\233')\"", "-e: not in code page 437: '?' (U+009B)", ""},
  };
  for (const auto& [args, message, grepArgs] : cases) {
    SCOPED_TRACE(args);
    r = RunBinary(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "librix-query: " + message + "\n" + hint);
    if (!grepArgs.empty()) {
      const Result g = RunShell(dir, "grep " + grepArgs + " 2>&1");
      EXPECT_EQ(g.status, 2);
      EXPECT_EQ(g.out.substr(0, g.out.find('\n')), "grep: " + message);
    }
  }
  // A catalog named like an option after "--".
  dir.Write("-c", kSmall);
  r = RunBinary(dir, "--count -- -c -c");
  EXPECT_EQ(r.out, "-c:2\n-c:2\n");
}

// Every message shows a name as a terminal may show it: controls as "?",
// bytes that are not UTF-8 as U+FFFD, valid characters as they are; the
// options getopt_long refuses too (it would write them raw itself).
TEST(QueryRunTest, MessagesShowNamesSafely) {
  TempDir dir;
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> missing = {
      {"X\x1B]2;owned\x07\x1B[2J\x1B[31m.CAT", "X?]2;owned??[2J?[31m.CAT"},
      {"CAF\xC9.CAT", "CAF" + fffd + ".CAT"},
      {"A\xC2\x9B"
       "31m.CAT",
       "A?31m.CAT"},
      {"CAF\xC3\x89.CAT", "CAF\xC3\x89.CAT"},
  };
  for (const auto& [name, shown] : missing) {
    const Result r = Query(dir, {"--count", name});
    EXPECT_EQ(r.err, "librix-query: " + shown + ": cannot open: File not found\n");
  }
  // A directory named in a reason, not as the name of the line.
  const std::string hostile = dir.PathOf("\x1B[2J\x9B");
  std::filesystem::create_directory(hostile);
  QueryOptions options;
  QueryEnvironment environment;
  environment.directory = hostile;
  Result r;
  {
    QueryOutput out(r.out);
    QueryOutput err(r.err);
    EXPECT_EQ(RunQuery(options, environment, out, err), kQueryError);
  }
  EXPECT_EQ(r.err, "librix-query: no *.CAT files in " + dir.path() + "/?[2J" + fffd + "\n");

  const std::string hint =
      "Usage: librix-query [OPTION]... [CATALOG]...\n"
      "Try 'librix-query --help' for more information.\n";
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"\"$(printf -- '--\\033[2J')\"", "unrecognized option '--?[2J'"},
      {"\"$(printf -- '--co=\\033]0;x\\007')\"",
       "option '--co=?]0;x?' is ambiguous; possibilities: '--count' '--count-max' "
       "'--count-min'"},
      {"\"$(printf -- '-c\\033')\"", "invalid option -- '?'"},
      {"--format \"$(printf '\\302\\233')\"",
       "--format: unknown format: ? (text, csv, json, cat or sql)"},
      {"--as-of \"$(printf '\\377')\"", "--as-of: not a date (YYYY-MM-DD): " + fffd},
  };
  for (const auto& [args, message] : refused) {
    SCOPED_TRACE(args);
    r = RunBinary(dir, args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "librix-query: " + message + "\n" + hint);
  }
}

}  // namespace
}  // namespace librix
