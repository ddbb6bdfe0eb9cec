// The output formats of librix-query: text as librix shows an entry, CSV
// (RFC 4180) and JSON Lines, the counts and the catalog names, and how the
// catalog's code page 437 and the system's file names reach each of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "query/entry_fields.h"
#include "query/query_options.h"

namespace librix {

// How catalog texts and file names reach text and CSV output.
enum class TextEncoding {
  kUtf8,  // CP437 as Unicode in UTF-8, every control byte as its IBM PC glyph
  kRaw,   // the bytes as they are
};

// A catalog text in `encoding`. A "\n" stays a line end: no catalog line holds
// one (it ends lines), so it can only be the join of two lines.
std::string CatalogText(std::string_view cp437, TextEncoding encoding);
// The same appended to `out`.
void AppendCatalogText(std::string_view cp437, TextEncoding encoding, std::string& out);

// A catalog text as the inside of a JSON string (always UTF-8), appended to
// `out`: quotes, backslashes, control bytes and DEL escaped as JsonLine
// escapes them.
void AppendJsonCatalogText(std::string_view cp437, std::string& out);

// A file name as named or found (the system's bytes). kUtf8: ShowableName,
// so that a name never moves a terminal's cursor or changes its state. kRaw:
// unchanged.
std::string NameText(std::string_view name, TextEncoding encoding);

// A CSV field: quoted, with its quotes doubled, when it holds a comma, a
// quote, CR or LF.
std::string CsvField(std::string_view text);

// The header row and one row per entry, each ended by CR LF.
std::string CsvHeaderRow();
std::string CsvRow(const EntryFields& f, TextEncoding encoding);

// One JSON object and "\n", always UTF-8: texts converted from CP437, their
// control bytes (and those of names) written as escapes.
std::string JsonLine(const EntryFields& f);

// An entry as librix shows it: the two decorated lines, then the entry's own
// lines from its third on, trailing blanks and blank lines at the end dropped.
std::string TextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                      TextEncoding encoding);

// An entry in the long-description layout (entry_writer.h), each line ended
// by CR LF; `heldAtLimit` counts the values written as their field's limit.
std::string CatEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                     TextEncoding encoding, int64_t& heldAtLimit);

// What comes before the first entry of the whole output, and between entries.
std::string OutputStart(QueryFormat format, QueryListing listing);
std::string EntrySeparator(QueryFormat format);

// The --count lines: one per catalog, then the total.
std::string CountLine(QueryFormat format, std::string_view catalog, int64_t count,
                      TextEncoding encoding);
std::string TotalLine(QueryFormat format, int64_t total);

// The --files-with-matches line of a catalog.
std::string NameLine(QueryFormat format, std::string_view catalog, TextEncoding encoding);

}  // namespace librix
