// Catalogs searched at the same time write what one search after another
// writes: the same bytes on standard output and standard error, in the order
// the catalogs are listed, and the same status, whatever the catalogs' sizes
// and whichever of them cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/flow.h"
#include "support/query_run.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::TempDir;

test::QueryResult Query(const TempDir& dir, const std::vector<std::string>& args,
                        unsigned workers) {
  QueryEnvironment environment;
  environment.workers = workers;
  return test::RunQueryIn(dir.path(), args, environment);
}

// Catalogs of very different sizes (one far beyond what a worker may hold
// before its turn), with one that is no catalog, one that cannot be opened
// and one without entries among them.
void WriteForum(TempDir& dir) {
  dir.Write("A.CAT", test::Generated(40, 3, false, 7));
  dir.Write("B.CAT", test::Generated(6000, 5, true, 50));
  dir.Write("C.CAT", "no catalog here\r\n");
  std::filesystem::create_symlink(dir.PathOf("nowhere"), dir.PathOf("D.CAT"));
  dir.Write("E.CAT", test::Generated(1, 7, false, 1));
  dir.Write("F.CAT", test::Generated(3000, 9, false, 20));
  dir.Write("G.CAT", "Library catalog\r\n");
  dir.Write("H.CAT", test::Generated(200, 11, true, 3));
}

TEST(QueryParallelTest, WritesWhatASerialRunWrites) {
  TempDir dir;
  WriteForum(dir);
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--keyword", "XYLOGRAPH"},
      {"--keyword", "NOSUCHWORD"},
      {"-c", "--keyword", "XYLOGRAPH"},
      {"-c"},
      {"-l", "--keyword", "XYLOGRAPH"},
      {"-v", "--keyword", "XYLOGRAPH", "--format", "csv"},
      {"--format", "json", "--count-min", "2000"},
      {"--format", "cat", "--keyword", "XYLOGRAPH"},
      {"--format", "csv", "-c"},
      // Named catalogs, a missing one and a directory among them.
      {"-c", "H.CAT", "MISSING.CAT", ".", "A.CAT"},
      {"--keyword", "XYLOGRAPH", "F.CAT", "C.CAT", "B.CAT"},
      // The output options of scripts.
      {"-c", "-Z", "--total"},
      {"-c", "--total", "--keyword", "XYLOGRAPH"},
      {"-c", "-Z", "--keyword", "NOSUCHWORD"},
      {"-L", "--keyword", "XYLOGRAPH"},
      {"-L", "-Z", "--keyword", "XYLOGRAPH"},
      {"-l", "-Z"},
      {"-n", "--keyword", "XYLOGRAPH"},
      {"-n", "--format", "csv", "--count-min", "2000"},
      {"-n", "--format", "json", "--keyword", "XYLOGRAPH"},
      {"--fields", "description,file,offset,catalog", "--format", "csv"},
      {"--fields", "entry,title", "--format", "json", "--keyword", "XYLOGRAPH"},
      {"--fields", "catalog,entry,offset,description"},
      {"--format", "sql", "--table", "forum"},
      {"--format", "sql", "-n", "--fields", "keywords,bytes,date_iso"},
      {"-m", "2", "-n", "--format", "csv"},
  };
  for (const std::vector<std::string>& args : cases) {
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    const test::QueryResult serial = Query(dir, args, 1);
    ASSERT_NE(serial.err, "");  // the bad catalogs are named
    for (unsigned workers : {2u, 4u, 9u}) {
      const test::QueryResult parallel = Query(dir, args, workers);
      EXPECT_EQ(parallel.status, serial.status) << workers;
      EXPECT_EQ(parallel.err, serial.err) << workers;
      EXPECT_TRUE(parallel.out == serial.out) << workers << " workers: " << parallel.out.size()
                                              << " bytes, serial " << serial.out.size();
    }
  }
}

// The statuses: an error anywhere is 2, a selection without one 0, none 1.
TEST(QueryParallelTest, StatusesAsSerial) {
  TempDir dir;
  dir.Write("A.CAT", test::Generated(50, 3, false, 5));
  dir.Write("B.CAT", test::Generated(50, 4, false, 0));
  for (unsigned workers : {1u, 3u}) {
    SCOPED_TRACE(workers);
    EXPECT_EQ(Query(dir, {"--keyword", "XYLOGRAPH"}, workers).status, 0);
    EXPECT_EQ(Query(dir, {"--keyword", "NOSUCHWORD"}, workers).status, 1);
    EXPECT_EQ(Query(dir, {"-c", "--keyword", "NOSUCHWORD"}, workers).out, "A.CAT:0\nB.CAT:0\n");
    const test::QueryResult r = Query(dir, {"-c", "A.CAT", "NONE.CAT", "B.CAT"}, workers);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "A.CAT:50\nB.CAT:50\n");
    EXPECT_EQ(r.err, "librix-query: NONE.CAT: cannot open: File not found\n");
  }
}

}  // namespace
}  // namespace librix
