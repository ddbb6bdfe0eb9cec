// -c counts without reading what it need not (entries passed over by their
// bytes, only the lines a criterion reads stored): over the fuzz corpus, the
// samples, generated and random catalogs, its count, messages and status are
// those of writing every selected entry out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/flow.h"
#include "support/query_run.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

TEST(QueryCountTest, CountsWhatTheListingWrites) {
  std::vector<std::pair<std::string, std::string>> files = test::CorpusAndSamples();
  files.emplace_back("generated, CR LF", test::Generated(600, 41, false, 25));
  files.emplace_back("generated, LF", test::Generated(600, 43, true, 25));
  for (unsigned seed = 1; seed <= 8; ++seed) {
    files.emplace_back("random " + std::to_string(seed), test::MixedCatalog(seed, 200));
  }
  const std::vector<std::vector<std::string>> queries = {
      {},
      {"-v"},
      {"--keyword", "XYLOGRAPH"},
      {"-v", "--keyword", "XYLOGRAPH"},
      {"-v", "--keyword", "MODEM", "--file", "ZIP"},
      {"-v", "--keyword", "MODEM", "--all-keyword-lines"},
      {"--count-min", "300"},
      {"-v", "--count-min", "300"},
      {"--size-max", "50000", "--count-min", "10"},
      {"--weeks-max", "100"},
      {"--avg-min", "2"},
      {"--user", "[7000", "--library", "1"},
      {"-v", "--user", "UTILS"},
      {"-v", "-e", "XYLOGRAPH"},
      {"-v", "-e", "MODEM", "-e", "ZIP"},
      {"-v", "-i", "--keyword", "xylograph"},
      {"-i", "-w", "--text", "modem"},
      {"-v", "-w", "--keyword", "MODEM"},
      {"-v", "--title", "File"},
      {"--description", "line"},
      {"-v", "--text", "XYLOGRAPH", "--count-min", "100"},
      {"-m", "3"},
      {"-m", "2", "-v", "--keyword", "XYLOGRAPH"},
  };
  test::TempDir dir;
  for (const auto& [name, bytes] : files) {
    dir.Write("T.CAT", bytes);
    for (const std::vector<std::string>& query : queries) {
      std::string shown = name + ":";
      for (const std::string& a : query) shown += " " + a;
      SCOPED_TRACE(shown);
      std::vector<std::string> listing = query;
      listing.insert(listing.end(), {"--format", "json", "--as-of", "1995-06-15", "T.CAT"});
      std::vector<std::string> counting = query;
      counting.insert(counting.end(), {"-c", "--as-of", "1995-06-15", "T.CAT"});
      const test::QueryResult all = test::RunQueryIn(dir.path(), listing);
      const test::QueryResult count = test::RunQueryIn(dir.path(), counting);
      EXPECT_EQ(count.status, all.status);
      EXPECT_EQ(count.err, all.err);
      const auto entries = std::count(all.out.begin(), all.out.end(), '\n');
      if (all.err.empty()) {
        EXPECT_EQ(count.out, std::to_string(entries) + "\n");
      }
    }
  }
}

}  // namespace
}  // namespace librix
