// A whole run of librix-query, apart from the process around it.
#pragma once

#include <string>
#include <vector>

#include "query/query_options.h"
#include "query/query_output.h"

namespace librix {

constexpr int kQueryMatched = 0;
constexpr int kQueryNoMatch = 1;
constexpr int kQueryError = 2;

// The name that standard input goes by in the output, as in grep.
inline constexpr const char* kStandardInputName = "(standard input)";

// What standard input is, which decides whether a run without catalogs reads it.
enum class QueryInput {
  kOther,  // a terminal, /dev/null, a socket or nothing: the current directory is searched
  kPipe,   // read; ages count to today
  kFile,   // read; ages count to the file's date
};

// What a run takes from the process around it.
struct QueryEnvironment {
  // The directory that relative names are in, and searched when no catalog is named.
  std::string directory = ".";
  // The file that stands for standard input ("-").
  std::string inputPath = "/dev/stdin";
  QueryInput input = QueryInput::kOther;
  // The catalogs searched at once (0: one per processor; 1: one after another).
  unsigned workers = 0;
  // The bytes of an entry's lines held in memory (0: the default); the rest
  // of a longer entry waits in a temporary file.
  size_t entryTextBytes = 0;
};

// Searches the catalogs of `options` (or those the environment gives) and
// writes the results to `out`, one line per problem to `errors`. Returns the
// exit status.
int RunQuery(const QueryOptions& options, const QueryEnvironment& environment, QueryOutput& out,
             QueryOutput& errors);

// The catalogs of `directory` as librix lists them, in its order. False with
// `error` set when the directory cannot be read.
bool FindCatalogs(const std::string& directory, std::vector<std::string>& names,
                  std::string& error);

}  // namespace librix
