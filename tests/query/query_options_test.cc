// The librix-query command line.
#include <gtest/gtest.h>

#include "query/query_options.h"

namespace librix {
namespace {

struct ParseCase {
  std::vector<std::string> args;
  std::vector<std::pair<int, std::string>> criteria;  // search field, text
  QueryFormat format;
  bool countOnly;
  std::vector<std::string> catalogs;
};

TEST(QueryOptionsTest, ParsesCriteriaFormatsAndCatalogs) {
  const std::vector<ParseCase> cases = {
      {{}, {}, QueryFormat::kText, false, {}},
      {{"A.CAT", "dir/B.CAT"}, {}, QueryFormat::kText, false, {"A.CAT", "dir/B.CAT"}},
      {{"--keyword", "  modem ", "X.CAT"}, {{2, "MODEM"}}, QueryFormat::kText, false, {"X.CAT"}},
      {{"--file=ato", "--user", "70000,1001", "--library", "1"},
       {{3, "ATO"}, {4, "70000,1001"}, {5, "1"}},
       QueryFormat::kText,
       false,
       {}},
      {{"--avg-max", "5", "--avg-min", "1", "--count-max", "9", "--count-min", "1 000"},
       {{9, "5"}, {10, "1"}, {11, "9"}, {12, "1 000"}},
       QueryFormat::kText,
       false,
       {}},
      {{"--weeks-max=52", "--weeks-min=2", "--size-max", "100000", "--size-min", "10"},
       {{13, "52"}, {14, "2"}, {15, "100000"}, {16, "10"}},
       QueryFormat::kText,
       false,
       {}},
      // Only a-z are upper-cased; other bytes stay as typed.
      {{"--keyword", "\x84x-y"}, {{2, "\x84X-Y"}}, QueryFormat::kText, false, {}},
      // An empty or blank text searches every entry, as at the search prompt.
      {{"--keyword", "   ", "--file="}, {}, QueryFormat::kText, false, {}},
      {{"--format", "csv", "--count"}, {}, QueryFormat::kCsv, true, {}},
      {{"--format=json", "--format", "text"}, {}, QueryFormat::kText, false, {}},
      {{"--format", "json", "--", "--count", "-"}, {}, QueryFormat::kJson, false, {"--count", "-"}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    QueryOptions o;
    std::string error;
    ASSERT_TRUE(ParseQueryArgs(c.args, o, error)) << error;
    std::vector<std::pair<int, std::string>> got;
    for (const SearchSpec& s : o.criteria) got.emplace_back(s.SearchField, s.SearchText);
    EXPECT_EQ(got, c.criteria);
    EXPECT_EQ(o.format, c.format);
    EXPECT_EQ(o.countOnly, c.countOnly);
    EXPECT_EQ(o.catalogs, c.catalogs);
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.version);
  }
}

TEST(QueryOptionsTest, RejectsWrongCommandLines) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--keyword"}, "option --keyword needs a value"},
      {{"A.CAT", "--size-min"}, "option --size-min needs a value"},
      {{"--format", "xml"}, "unknown format 'xml' (text, csv or json)"},
      {{"--format"}, "option --format needs a value"},
      {{"--colour"}, "unknown option --colour"},
      {{"-k", "x"}, "unknown option -k"},
      {{"--count=3"}, "option --count takes no value"},
  };
  for (const auto& [args, message] : cases) {
    QueryOptions o;
    std::string error;
    EXPECT_FALSE(ParseQueryArgs(args, o, error)) << testing::PrintToString(args);
    EXPECT_EQ(error, message);
  }
}

TEST(QueryOptionsTest, HelpAndVersion) {
  QueryOptions o;
  std::string error;
  ASSERT_TRUE(ParseQueryArgs({"--help"}, o, error));
  EXPECT_TRUE(o.help);
  ASSERT_TRUE(ParseQueryArgs({"--version", "X.CAT"}, o, error));
  EXPECT_TRUE(o.version);
  EXPECT_NE(QueryUsage().find("--weeks-min N"), std::string::npos);
}

}  // namespace
}  // namespace librix
