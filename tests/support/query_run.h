// librix-query run in-process, as its main would run it, for the tests.
#pragma once

#include <string>
#include <vector>

#include "query/query_run.h"

namespace librix::test {

struct QueryResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Parses `args` (the test fails on a refused command line) and runs them
// in `directory`, with `environment` for the rest; `terminal`: standard
// output stands for a terminal.
QueryResult RunQueryIn(const std::string& directory, const std::vector<std::string>& args,
                       QueryEnvironment environment = {}, bool terminal = false);

}  // namespace librix::test
