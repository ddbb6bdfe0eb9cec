// librix-query: searches the forum library catalogs from the command line and
// writes the matching entries as text, CSV, JSON Lines, SQL or a catalog.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/showable_name.h"
#include "query/query_options.h"
#include "query/query_output.h"
#include "query/query_run.h"

namespace {

// Sorts standard input by what fstat reports: a pipe, a regular file, or kOther for the rest, such
// as a terminal. A descriptor that fstat refuses, for instance a closed one, counts as kOther too.
librix::QueryInput StandardInput() {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0) return librix::QueryInput::kOther;
  if (S_ISFIFO(st.st_mode)) return librix::QueryInput::kPipe;
  if (S_ISREG(st.st_mode)) return librix::QueryInput::kFile;
  return librix::QueryInput::kOther;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  librix::QueryOptions options;
  std::string error;
  if (!librix::ParseQueryArgs(args, options, error)) {
    if (!error.empty()) {
      // The message may quote an argument's bytes as typed, so it is made showable before it
      // reaches the terminal; the newline is added afterwards to stay a real line end.
      const std::string line = librix::ShowableName("librix-query: " + error) + "\n";
      std::fputs(line.c_str(), stderr);
    }
    std::fputs(librix::QueryUsageHint().c_str(), stderr);
    return librix::kQueryError;
  }
  // Reached only when the whole command line parsed, so --help beside a refused option still ends
  // in the error; with --version as well, the help wins.
  if (options.help) {
    std::fputs(librix::QueryUsage().c_str(), stdout);
    // Output is buffered, so a full disk may show only at this flush; its result keeps lost text
    // from ending in status 0.
    return std::fflush(stdout) == 0 ? 0 : librix::kQueryError;
  }
  if (options.version) {
    std::printf("librix-query %s\n", LIBRIX_VERSION);
    return std::fflush(stdout) == 0 ? 0 : librix::kQueryError;
  }
  librix::QueryEnvironment environment;
  environment.input = StandardInput();
  librix::QueryOutput out(stdout);
  librix::QueryOutput errors(stderr);
  return librix::RunQuery(options, environment, out, errors);
}
