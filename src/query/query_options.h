// The command line of librix-query: criteria, what is written and how,
// catalogs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/layout_probe.h"
#include "catalog/search_spec.h"
#include "catalog/text_rule.h"
#include "query/query_columns.h"

namespace librix {

// kCat: a catalog in the long-description layout, which librix opens; kSql:
// statements that load the entries into a table of their own.
enum class QueryFormat { kText, kCsv, kJson, kCat, kSql };

// The order the selected entries are written in; kNone: as read.
enum class QuerySort { kNone, kDate, kCount, kSize, kName, kUser };

// What is written for the selected entries, as grep's -c, -l, -L and -q choose.
enum class QueryListing {
  kEntries,  // each entry
  kCount,    // the number per catalog (and the total with --total)
  kNames,    // the name of each catalog with an entry, once; its reading stops there
  kMissing,  // the name of each catalog read without an entry
  kQuiet,    // nothing: the run stops at the first entry
};

// Which entries a search selects.
struct QueryCriteria {
  // Every criterion must hold; none means every entry. Texts are code page
  // 437, folded when the rule ignores case.
  std::vector<SearchSpec> specs;
  // One more criterion when not empty: the entry holds one of these texts
  // (code page 437, folded as the specs' texts) in one of its lines.
  std::vector<std::string> anyTexts;
  // How every text criterion compares (-i, -w); plain: byte for byte.
  TextRule rule;
  // The keyword criterion also looks in the keyword continuation lines.
  bool allKeywordLines = false;
  // Selects the entries that do NOT meet the criteria.
  bool invert = false;
};

struct QueryOptions {
  QueryCriteria criteria;
  QueryFormat format = QueryFormat::kText;
  QueryListing listing = QueryListing::kEntries;
  // The layout of every catalog read; unset: each file's own, from its first lines.
  std::optional<CatalogLayout> layout;
  // Sorted by this key, stably (equal keys keep the order read); `reverse`
  // turns the key's order round.
  QuerySort sort = QuerySort::kNone;
  bool reverse = false;
  // An entry whose name, size and date equal an earlier one's is left out.
  bool unique = false;
  // Text and CSV keep the catalog's bytes (not on a terminal); criteria are
  // taken as code page 437 bytes.
  bool raw = false;
  // The columns of CSV, JSON and SQL, and of text when `fieldsGiven`.
  std::vector<Column> fields = DefaultColumns(false);
  bool fieldsGiven = false;
  // -n: each entry's number and offset (columns, or a prefix of the text).
  bool entryNumbers = false;
  // -Z: the names of -l, -L and -c end in a NUL byte.
  bool nullNames = false;
  // -c ends with the total of every catalog.
  bool total = false;
  // The table that --format sql replaces.
  std::string table = "entries";
  // The reading of a catalog stops after this many selected entries; 0 reads
  // no catalog at all. Unset: no limit.
  std::optional<int64_t> maxCount;
  // No message about a file that cannot be read or is no catalog (the exit
  // status still tells).
  bool noFileMessages = false;
  // The day number ages are counted to, instead of each catalog's file date.
  std::optional<int32_t> asOfDay;
  bool help = false;
  bool version = false;
  // Files, directories or "-" named on the command line; empty: the catalogs
  // of the current directory, or standard input when that is a pipe or a file.
  std::vector<std::string> catalogs;
};

// Parses the arguments after the program name with getopt_long. False on a
// wrong command line: then `error` is the reason, in getopt_long's words for
// an option it refuses (it writes nothing itself).
bool ParseQueryArgs(const std::vector<std::string>& args, QueryOptions& options,
                    std::string& error);

// The --help text.
std::string QueryUsage();

// The two lines after a wrong command line.
std::string QueryUsageHint();

}  // namespace librix
