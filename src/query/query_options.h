// The command line of librix-query: criteria, output format, catalogs.
#pragma once

#include <string>
#include <vector>

#include "catalog/search_spec.h"

namespace librix {

enum class QueryFormat { kText, kCsv, kJson };

struct QueryOptions {
  // Every criterion must hold; none means every entry.
  std::vector<SearchSpec> criteria;
  QueryFormat format = QueryFormat::kText;
  bool countOnly = false;
  bool help = false;
  bool version = false;
  // Files named on the command line; empty: the catalogs of the current directory.
  std::vector<std::string> catalogs;
};

// Parses the arguments after the program name. False with `error` set on a
// wrong command line.
bool ParseQueryArgs(const std::vector<std::string>& args, QueryOptions& options,
                    std::string& error);

// The --help text.
std::string QueryUsage();

}  // namespace librix
