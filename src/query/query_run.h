// A whole run of librix-query, apart from the process around it.
#pragma once

#include <string>

#include "query/query_options.h"
#include "query/query_output.h"

namespace librix {

constexpr int kQueryMatched = 0;
constexpr int kQueryNoMatch = 1;
constexpr int kQueryError = 2;

// Searches the catalogs of `options` (or those of `directory`) and writes the
// results to `out`, one line per problem to `errors`. Returns the exit status.
int RunQuery(const QueryOptions& options, const std::string& directory, QueryOutput& out,
             QueryOutput& errors);

// The catalogs of `directory` as librix lists them, in its order. False with
// `error` set when the directory cannot be read.
bool FindCatalogs(const std::string& directory, std::vector<std::string>& names, std::string& error);

}  // namespace librix
