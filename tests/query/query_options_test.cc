// The librix-query command line, parsed in-process. getopt_long's refusals,
// in its own words, are compared with grep's through the program
// (QueryRunTest).
#include "query/query_options.h"

#include <gtest/gtest.h>

#include "catalog/dates.h"

namespace librix {
namespace {

// Hands argument lists to ParseQueryArgs and checks the QueryOptions it fills in or, for a refused
// value, the exact message it returns. Each row of the first table says what a successful parse
// must leave behind: the criteria in the form they are stored, the format, the kind of listing and
// the catalogs. The later tests cover the flags and the --as-of day, then the refusals, and last
// the text of QueryUsage, its option names, line width and criteria section. No catalog is opened
// here, so the names in the tables need not exist.
struct ParseCase {
  std::vector<std::string> args;
  // Compared by position, so the order counts. The text is the one after parsing: "+2" is expected
  // as "2" and "0010" as "10".
  std::vector<std::pair<int, std::string>> criteria;  // search field, text
  QueryFormat format;
  QueryListing listing;
  // The arguments that are no options, in the order given, wherever they stand among the options.
  std::vector<std::string> catalogs;
};

TEST(QueryOptionsTest, ParsesCriteriaFormatsAndCatalogs) {
  const auto entries = QueryListing::kEntries;
  const auto text = QueryFormat::kText;
  // Some rows tell two likely behaviours apart. -4294967296 is -2^32, which cut to 32 bits would
  // be 0, so only holding it at the end gives -2147483648. In the code page 437 row the a-umlaut
  // becomes \x84 and stays the small letter, while the x and y beside it turn into capitals.
  // "--format=json --format text" shows that the last format wins, whereas -q, -l and -c go by
  // rank and not by place.
  const std::vector<ParseCase> cases = {
      {{}, {}, text, entries, {}},
      {{"A.CAT", "dir/B.CAT"}, {}, text, entries, {"A.CAT", "dir/B.CAT"}},
      {{"--keyword", "  modem ", "X.CAT"}, {{2, "MODEM"}}, text, entries, {"X.CAT"}},
      {{"--file=ato", "--user", "70000,1001", "--library", "1"},
       {{3, "ATO"}, {4, "70000,1001"}, {5, "1"}},
       text,
       entries,
       {}},
      // Options after the catalogs, and unambiguous abbreviations, as getopt_long allows.
      {{"X.CAT", "--key", "hayes", "--us=7"}, {{2, "HAYES"}, {4, "7"}}, text, entries, {"X.CAT"}},
      {{"--avg-max", "5", "--avg-min", "1", "--count-max", "9", "--count-min", " 1000 "},
       {{9, "5"}, {10, "1"}, {11, "9"}, {12, "1000"}},
       text,
       entries,
       {}},
      {{"--weeks-max=52", "--weeks-min=+2", "--size-max", "-1", "--size-min", "0010"},
       {{13, "52"}, {14, "2"}, {15, "-1"}, {16, "10"}},
       text,
       entries,
       {}},
      // Beyond 32 bits a number is held at that end.
      {{"--size-max", "99999999999999999999", "--size-min=-4294967296"},
       {{15, "2147483647"}, {16, "-2147483648"}},
       text,
       entries,
       {}},
      // UTF-8 becomes code page 437, then only a-z are upper-cased, as at the
      // prompt; librix-query's own kinds keep the text as typed.
      {{"--keyword", "\xC3\xA4x-y \xE2\x98\xBA"}, {{2, "\x84X-Y \x01"}}, text, entries, {}},
      {{"--title", " caf\xC3\xA9 ", "--description=x", "--text", "Lib:  1"},
       {{17, " caf\x82 "}, {18, "x"}, {19, "Lib:  1"}},
       text,
       entries,
       {}},
      // An empty or blank text searches every entry, as at the search prompt.
      {{"--keyword", "   ", "--file="}, {}, text, entries, {}},
      {{"--format", "csv", "--count"}, {}, QueryFormat::kCsv, QueryListing::kCount, {}},
      {{"--format=json", "--format", "text"}, {}, text, entries, {}},
      // "--" ends the options; "-" is standard input, a catalog like any other.
      {{"--format", "json", "--", "--count", "-"},
       {},
       QueryFormat::kJson,
       entries,
       {"--count", "-"}},
      {{"-", "-c"}, {}, text, QueryListing::kCount, {"-"}},
      // As in grep: -q above -l above -c, whatever their order; clustered or not.
      {{"-cl"}, {}, text, QueryListing::kNames, {}},
      {{"-l", "--count", "-q"}, {}, text, QueryListing::kQuiet, {}},
      {{"--files-with-matches"}, {}, text, QueryListing::kNames, {}},
      {{"--silent", "-c"}, {}, text, QueryListing::kQuiet, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // A new object for each row, so that nothing left by an earlier one can make a check pass.
    QueryOptions o;
    std::string error;
    // A failure here ends the whole test, not just this row, since the checks below would read
    // options from a failed parse.
    ASSERT_TRUE(ParseQueryArgs(c.args, o, error)) << error;
    std::vector<std::pair<int, std::string>> got;
    // Turned into pairs so that the whole list is compared at once, which also catches a criterion
    // too many, such as one made from a blank text.
    for (const SearchSpec& s : o.criteria.specs) got.emplace_back(s.SearchField, s.SearchText);
    EXPECT_EQ(got, c.criteria);
    EXPECT_EQ(o.format, c.format);
    EXPECT_EQ(o.listing, c.listing);
    EXPECT_EQ(o.catalogs, c.catalogs);
    // No row gives any of these options, so each must still be at its default; asOfDay without a
    // value means that no --as-of was given.
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.version);
    EXPECT_FALSE(o.raw);
    EXPECT_FALSE(o.criteria.invert);
    EXPECT_FALSE(o.criteria.allKeywordLines);
    EXPECT_FALSE(o.asOfDay.has_value());
  }
}

TEST(QueryOptionsTest, FlagsAndTheAsOfDate) {
  QueryOptions o;
  std::string error;
  // "-vh" is a cluster: one argument has to set both invert and help.
  ASSERT_TRUE(ParseQueryArgs({"-vh", "--raw", "--all-keyword-lines", "-V"}, o, error));
  EXPECT_TRUE(o.criteria.invert);
  EXPECT_TRUE(o.help);
  EXPECT_TRUE(o.version);
  EXPECT_TRUE(o.raw);
  EXPECT_TRUE(o.criteria.allKeywordLines);

  // Day 1 is 1900-01-01, the earliest date taken; the day before it is among the refusals below.
  // DayNumber gets the year as years since 1900, so 2024 is 124. 2000 has a 29 February because it
  // divides by 400, which 1900 does not.
  const std::vector<std::pair<std::string, int32_t>> dates = {
      {"1992-04-01", DayNumber(92, 4, 1)},
      {"1900-01-01", 1},
      {"2000-02-29", DayNumber(100, 2, 29)},
      {"2024-12-31", DayNumber(124, 12, 31)},
  };
  for (const auto& [date, day] : dates) {
    // The same options object is parsed into again, so each --as-of must replace the day set by
    // the one before.
    ASSERT_TRUE(ParseQueryArgs({"--as-of", date}, o, error)) << date;
    // An optional without a value is unequal to any number, so a day that was never set fails here
    // too.
    EXPECT_EQ(o.asOfDay, day) << date;
  }
}

// Values the program refuses with its own message.
TEST(QueryOptionsTest, RefusesValuesThatAreNoNumbersDatesOrFormats) {
  // The message repeats the value as typed, except that an empty one is shown as '' so that it can
  // be seen: two blanks give the colon, its space and the two blanks. Blanks around a number are
  // accepted, as " 1000 " is above, but not inside it. A date needs all its digits and must exist
  // in the calendar, hence 1992-4-1 and 1991-02-29 are refused.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--count-min", "abc"}, "--count-min: not a number: abc"},
      {{"--size-max", "1.5e3"}, "--size-max: not a number: 1.5e3"},
      {{"--count-min="}, "--count-min: not a number: ''"},
      {{"--weeks-min", ""}, "--weeks-min: not a number: ''"},
      {{"--avg-max", "  "}, "--avg-max: not a number:   "},
      {{"--avg-min", "1 000"}, "--avg-min: not a number: 1 000"},
      {{"--weeks-max", "1,000"}, "--weeks-max: not a number: 1,000"},
      {{"--size-min", "-"}, "--size-min: not a number: -"},
      {{"--count-max", "0x10"}, "--count-max: not a number: 0x10"},
      {{"--format", "xml"}, "--format: unknown format: xml (text, csv, json, cat or sql)"},
      {{"--as-of", "1992-4-1"}, "--as-of: not a date (YYYY-MM-DD): 1992-4-1"},
      {{"--as-of", "1991-02-29"}, "--as-of: not a date (YYYY-MM-DD): 1991-02-29"},
      {{"--as-of", "1900-02-29"}, "--as-of: not a date (YYYY-MM-DD): 1900-02-29"},
      {{"--as-of", "1992-13-01"}, "--as-of: not a date (YYYY-MM-DD): 1992-13-01"},
      {{"--as-of", "1899-12-31"}, "--as-of: not a date (YYYY-MM-DD): 1899-12-31"},
      {{"--as-of="}, "--as-of: not a date (YYYY-MM-DD): ''"},
  };
  for (const auto& [args, message] : cases) {
    QueryOptions o;
    std::string error;
    EXPECT_FALSE(ParseQueryArgs(args, o, error)) << testing::PrintToString(args);
    // Compared whole, so a change to the wording, or a new format in the list, has to be made here
    // as well.
    EXPECT_EQ(error, message);
  }
}

TEST(QueryOptionsTest, HelpNamesEveryOptionWithin79Columns) {
  const std::string usage = QueryUsage();
  // Names written as "-c, --count" must appear in just that form, which ties the short option to
  // its long one in the help.
  for (const char* name : {"--keyword",
                           "--all-keyword-lines",
                           "--file",
                           "--user",
                           "--library",
                           "--title",
                           "--description",
                           "--text",
                           "-e TEXT",
                           "-i, --ignore-case",
                           "-w, --word",
                           "-m, --max-count",
                           "-s, --no-messages",
                           "--avg-min",
                           "--avg-max",
                           "--count-min",
                           "--count-max",
                           "--weeks-min",
                           "--weeks-max",
                           "--size-min",
                           "--size-max",
                           "--as-of",
                           "-v, --invert-match",
                           "--format",
                           "--format cat",
                           "--layout",
                           "--sort",
                           "-r, --reverse",
                           "--unique",
                           "--raw",
                           "-c, --count",
                           "-l, --files-with-matches",
                           "-q, --quiet",
                           "-h, --help",
                           "-V, --version"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
  // Steps from newline to newline; nl - start is the line's length without its newline, so 79
  // passes and 80 fails. The length is in bytes, which equals columns as long as the help is plain
  // ASCII.
  for (size_t start = 0, nl; (nl = usage.find('\n', start)) != std::string::npos; start = nl + 1) {
    EXPECT_LE(nl - start, 79u) << usage.substr(start, nl - start);
  }
}

TEST(QueryOptionsTest, HelpListsTheCriteriaOfTheSearchKindsInTheirColumns) {
  const std::string usage = QueryUsage();
  // Must occur as one unbroken piece, so wording, order and spacing all count. The descriptions
  // start after 27 characters, or after 37 on the lines that pair a minimum with a maximum; an
  // option added among these has to keep to that and be added here too.
  const std::string criteria =
      "These texts are trimmed and upper-cased (a to z), then must occur in the line\n"
      "as librix tests it:\n"
      "      --keyword TEXT       in the first keyword line\n"
      "      --all-keyword-lines  --keyword also looks in the continuation lines\n"
      "      --file TEXT          in the file line (name, type, size, count, date)\n"
      "      --user TEXT          in the header line (user ID, library, catalog name)\n"
      "      --library TEXT       in the library number\n"
      "These texts are taken as typed and looked for in the entry's lines whole:\n"
      "      --title TEXT         in the title\n"
      "      --description TEXT   in a line of the description\n"
      "      --text TEXT          in any line of the entry, as the catalog has it\n"
      "  -e TEXT                  in any line too; of several -e, any one (grep's OR)\n"
      "Each text is UTF-8 (with --raw, code page 437 bytes), compared byte for byte:\n"
      "  -i, --ignore-case        letters alike in either case, accented ones too\n"
      "  -w, --word               a whole word only: not beside a letter, digit or _\n"
      "Thresholds, inclusive; N is a whole number such as 1000:\n"
      "      --avg-min N, --avg-max N       average downloads per week\n"
      "      --count-min N, --count-max N   total downloads\n"
      "      --weeks-min N, --weeks-max N   age in weeks\n"
      "      --size-min N, --size-max N     file size in bytes\n"
      "      --as-of YYYY-MM-DD   count ages to this day, not to the file's date\n";
  // Only this section is fixed: the help before and after it may change without failing here. The
  // full text is printed on failure, to be compared by eye.
  EXPECT_NE(usage.find(criteria), std::string::npos) << usage;
}

}  // namespace
}  // namespace librix
