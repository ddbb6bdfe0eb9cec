// librix-query: searches the forum library catalogs from the command line and
// writes the matching entries as text, CSV or JSON Lines.
#include <cstdio>
#include <string>
#include <vector>

#include "query/query_options.h"
#include "query/query_output.h"
#include "query/query_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  librix::QueryOptions options;
  std::string error;
  if (!librix::ParseQueryArgs(args, options, error)) {
    std::fprintf(stderr, "librix-query: %s\nTry 'librix-query --help'.\n", error.c_str());
    return librix::kQueryError;
  }
  if (options.help) {
    std::fputs(librix::QueryUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : librix::kQueryError;
  }
  if (options.version) {
    std::printf("librix-query %s\n", LIBRIX_VERSION);
    return std::fflush(stdout) == 0 ? 0 : librix::kQueryError;
  }
  librix::QueryOutput out(stdout);
  librix::QueryOutput errors(stderr);
  return librix::RunQuery(options, ".", out, errors);
}
