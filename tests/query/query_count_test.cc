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

// Runs librix-query twice for each pair of catalog and query, once listing the entries as JSON and
// once with -c, and requires the same status, the same messages and, where there are no messages,
// a count equal to the lines listed. The catalogs take turns under one name in one temporary
// directory, so both runs of a query must come before the next catalog is written. The second test
// takes a directory of three catalogs and builds the expected -c lines from the rows of a CSV
// listing.
TEST(QueryCountTest, CountsWhatTheListingWrites) {
  std::vector<std::pair<std::string, std::string>> files = test::CorpusAndSamples();
  files.emplace_back("generated, CR LF", test::Generated(600, 41, false, 25));
  files.emplace_back("generated, LF", test::Generated(600, 43, true, 25));
  for (unsigned seed = 1; seed <= 8; ++seed) {
    files.emplace_back("random " + std::to_string(seed), test::MixedCatalog(seed, 200));
  }
  // Some criteria stand both with and without -v, so that the entries which match and those which
  // don't are each counted in turn.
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
      // Both runs get the same --as-of, so ages in weeks, and with them --weeks-max and --avg-min,
      // don't depend on the file's date.
      listing.insert(listing.end(), {"--format", "json", "--as-of", "1995-06-15", "T.CAT"});
      std::vector<std::string> counting = query;
      counting.insert(counting.end(), {"-c", "--as-of", "1995-06-15", "T.CAT"});
      const test::QueryResult all = test::RunQueryIn(dir.path(), listing);
      const test::QueryResult count = test::RunQueryIn(dir.path(), counting);
      EXPECT_EQ(count.status, all.status);
      EXPECT_EQ(count.err, all.err);
      // JSON escapes a line end inside a string, so with one object a line the newlines are the
      // entries: three objects give 3, and -c must print "3\n".
      const auto entries = std::count(all.out.begin(), all.out.end(), '\n');
      if (all.err.empty()) {
        EXPECT_EQ(count.out, std::to_string(entries) + "\n");
      }
    }
  }
}

// Over several catalogs, each -c line and --total's, with and without -Z,
// hold what the entries written out with -n say of each catalog.
TEST(QueryCountTest, CountLinesOfSeveralCatalogsAsTheEntriesWritten) {
  test::TempDir dir;
  // A has CR LF line ends and B has LF, by the third argument as in the test above.
  dir.Write("A.CAT", test::Generated(300, 41, false, 25));
  dir.Write("B.CAT", test::Generated(5, 43, true, 0));
  dir.Write("C.CAT", test::MixedCatalog(3, 200));
  const std::vector<std::vector<std::string>> queries = {
      {}, {"-v", "--keyword", "XYLOGRAPH"}, {"--count-min", "300"}, {"--keyword", "NOSUCHWORD"}};
  for (const std::vector<std::string>& query : queries) {
    std::string shown;
    for (const std::string& a : query) shown += a + " ";
    SCOPED_TRACE(shown);
    std::vector<std::string> listing = query;
    // With catalog as the first field, each row starts with the name its entry came from.
    listing.insert(listing.end(), {"-n", "--fields", "catalog,entry", "--format", "csv", "."});
    const test::QueryResult all = test::RunQueryIn(dir.path(), listing);
    std::string lines;
    std::string nulLines;
    int64_t total = 0;
    for (const std::string name : {"./A.CAT", "./B.CAT", "./C.CAT"}) {
      int64_t n = 0;
      // The line end before the name and the comma after it tie a match to the start of a row. The
      // first row is found by the header's line end: a header, "./A.CAT,1" and "./A.CAT,2" give 2.
      for (size_t at = all.out.find("\r\n" + name + ","); at != std::string::npos;
           at = all.out.find("\r\n" + name + ",", at + 1)) {
        ++n;
      }
      total += n;
      // Written even when n is 0, as a catalog without a match still has its line, "./A.CAT:0".
      lines += name + ":" + std::to_string(n) + "\n";
      // -Z puts a NUL in place of the colon only; the newline after the number stays. The NUL is
      // built by length, as a "\0" literal would be appended as an empty string.
      nulLines += name + std::string(1, '\0') + std::to_string(n) + "\n";
    }
    std::vector<std::string> counting = query;
    counting.insert(counting.end(), {"-c", "--total", "."});
    EXPECT_EQ(test::RunQueryIn(dir.path(), counting).out,
              lines + "total:" + std::to_string(total) + "\n");
    counting.insert(counting.begin(), "-Z");
    EXPECT_EQ(test::RunQueryIn(dir.path(), counting).out,
              nulLines + "total" + std::string(1, '\0') + std::to_string(total) + "\n");
  }
}

}  // namespace
}  // namespace librix
