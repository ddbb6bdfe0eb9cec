/*
 * Parses an argument list and runs the query in-process, gathering the exit status and both output
 * texts.
 */
#include "support/query_run.h"

#include <gtest/gtest.h>

#include "query/query_options.h"

namespace librix::test {

QueryResult RunQueryIn(const std::string& directory, const std::vector<std::string>& args,
                       QueryEnvironment environment, bool terminal) {
  QueryResult r;
  QueryOptions options;
  std::string error;
  // A refused command line marks the test failed but does not stop it; the query still runs.
  EXPECT_TRUE(ParseQueryArgs(args, options, error)) << error;
  environment.directory = directory;
  {
    QueryOutput out(r.out, terminal);
    QueryOutput err(r.err);
    r.status = RunQuery(options, environment, out, err);
  }
  return r;
}

}  // namespace librix::test
