// Whole runs of librix-query: on temporary directories through RunQuery, and
// a few through the built program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "query/query_run.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::TempDir;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

Result Query(const TempDir& dir, const std::vector<std::string>& args) {
  Result r;
  QueryOptions options;
  std::string error;
  EXPECT_TRUE(ParseQueryArgs(args, options, error)) << error;
  // Named catalogs are relative to the directory, as for a program started there.
  for (std::string& name : options.catalogs) {
    if (!name.starts_with('/')) name = dir.PathOf(name);
  }
  {
    QueryOutput out(r.out);
    QueryOutput err(r.err);
    r.status = RunQuery(options, dir.path(), out, err);
  }
  return r;
}

// Runs the built librix-query in `dir`; `args` is shell text.
Result RunBinary(const TempDir& dir, const std::string& args) {
  Result r;
  const std::string errFile = dir.PathOf("stderr.out");
  const std::string command =
      "cd '" + dir.path() + "' && '" LIBRIX_QUERY_BINARY "' " + args + " 2>'" + errFile + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, got);
  const int wait = ::pclose(pipe);
  r.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  r.err = dir.Read("stderr.out");
  return r;
}

TEST(QueryRunTest, CatalogsFoundAndSortedAsLibrixDoes) {
  TempDir dir;
  for (const char* name : {"b.cat", "AB.CAT", "A.CAT", "notes.txt", "C.CAT.BAK"}) dir.Write(name, "");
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
  const Result r = Query(dir, {"--count", "NOPE.CAT", "ALSO.CAT"});
  EXPECT_EQ(r.status, kQueryError);
  EXPECT_EQ(r.err, "librix-query: " + dir.PathOf("NOPE.CAT") + ": cannot open: File not found\n" +
                       "librix-query: " + dir.PathOf("ALSO.CAT") + ": cannot open: File not found\n");
  EXPECT_EQ(r.out, "total: 0\n");
}

TEST(QueryRunTest, ProgramHelpVersionAndWrongOptions) {
  TempDir dir;
  Result r = RunBinary(dir, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("Usage: librix-query [CRITERIA]"));
  r = RunBinary(dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("librix-query ") + LIBRIX_VERSION + "\n");
  r = RunBinary(dir, "--size-min");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "librix-query: option --size-min needs a value\nTry 'librix-query --help'.\n");
  r = RunBinary(dir, "--keyword modem");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "librix-query: no *.CAT files in the current directory\n");
}

}  // namespace
}  // namespace librix
