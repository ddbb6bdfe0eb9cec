// The output formats of librix-query: text as librix shows an entry, CSV
// (RFC 4180) and JSON Lines, and the counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "query/entry_fields.h"
#include "query/query_options.h"

namespace librix {

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote, CR or LF.
std::string CsvField(std::string_view text);

// The header row and one row per entry, each ended by CR LF.
std::string CsvHeaderRow();
std::string CsvRow(const EntryFields& f);

// One JSON object and "\n"; texts converted from CP437 to UTF-8.
std::string JsonLine(const EntryFields& f);

// An entry as librix shows it: the two decorated lines, then the entry's own
// lines from its third on, trailing blanks and blank lines at the end dropped.
std::string TextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines);

// What comes before the first entry of the whole output, and between entries.
std::string OutputStart(QueryFormat format, bool countOnly);
std::string EntrySeparator(QueryFormat format);

// The --count lines: one per catalog, then the total.
std::string CountLine(QueryFormat format, std::string_view catalog, int64_t count);
std::string TotalLine(QueryFormat format, int64_t total);

}  // namespace librix
