// The output formats of librix-query: text as librix shows an entry, CSV
// (RFC 4180), JSON Lines and SQL, the counts and the catalog names, and how
// the catalog's code page 437 and the system's file names reach each of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "query/entry_fields.h"
#include "query/query_columns.h"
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

// The header row and one row per entry of `columns`, each ended by CR LF.
std::string CsvHeaderRow(const std::vector<Column>& columns = StandardColumns());
std::string CsvRow(const EntryFields& f, TextEncoding encoding,
                   const std::vector<Column>& columns = StandardColumns());
void AppendCsvRow(const EntryFields& f, TextEncoding encoding, const std::vector<Column>& columns,
                  std::string& row);

// One JSON object of `columns` and "\n", always UTF-8: texts converted from
// CP437, their control bytes (and those of names) written as escapes.
std::string JsonLine(const EntryFields& f, const std::vector<Column>& columns = StandardColumns());
void AppendJsonLine(const EntryFields& f, const std::vector<Column>& columns, std::string& out);

// The values of `columns` on one line, separated by a tab, for text with
// --fields: a line end inside a text (the description's) becomes a blank.
std::string FieldsLine(const EntryFields& f, const std::vector<Column>& columns,
                       TextEncoding encoding);

// A string as an SQL literal: in single quotes, its quotes doubled.
std::string SqlString(std::string_view utf8);
// A name as a quoted SQL identifier: in double quotes, its double quotes doubled.
std::string SqlIdentifier(std::string_view name);

// The statements before the rows: a transaction begun, the table dropped and
// made again with a typed column for each of `columns`.
std::string SqlStart(const std::vector<Column>& columns, std::string_view table);
// One INSERT of the entry's `columns`, always UTF-8 as the CSV's text is
// (control bytes as their glyphs, NUL as a blank); names as ShowableName
// makes them, so that every string is valid UTF-8; a missing ISO date NULL.
std::string SqlRow(const EntryFields& f, const std::vector<Column>& columns,
                   std::string_view table);
// The end of the transaction.
std::string SqlEnd();

// An entry as librix shows it: the two decorated lines, then the entry's own
// lines from its third on, trailing blanks and blank lines at the end dropped;
// `prefix` begins each line.
std::string TextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                      TextEncoding encoding, std::string_view prefix = {});
void AppendTextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                     TextEncoding encoding, std::string_view prefix, std::string& out);

// An entry in the long-description layout (entry_writer.h), each line ended
// by CR LF; `heldAtLimit` counts the values written as their field's limit.
std::string CatEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                     TextEncoding encoding, int64_t& heldAtLimit);

// One selected entry as the options' format writes it, all its lines in
// memory: `fields` are those of the entry (its number and offset set),
// `encoding` that of its format (a catalog's for --format cat).
std::string FormattedEntry(const QueryOptions& options, const EntryFields& fields,
                           const CatalogRecord& record, const std::vector<std::string>& entryLines,
                           TextEncoding encoding, int64_t& heldAtLimit);
// The same appended to `out` (an output's buffer, written in place).
void AppendFormattedEntry(const QueryOptions& options, const EntryFields& fields,
                          const CatalogRecord& record, const std::vector<std::string>& entryLines,
                          TextEncoding encoding, int64_t& heldAtLimit, std::string& out);

// -n in text: "NUMBER:OFFSET:" before each line of the entry; empty without -n.
std::string TextPrefix(const QueryOptions& options, int64_t entry, int64_t offset);

// What comes before the first entry of the whole output, between entries,
// and after the last.
std::string OutputStart(const QueryOptions& options);
std::string EntrySeparator(const QueryOptions& options);
std::string OutputEnd(const QueryOptions& options);

// A catalog's name as -c, -l and -L list it, whatever the format: the bytes
// as named or found, which scripts take as data; on a terminal ShowableName.
std::string ListedName(std::string_view catalog, bool terminal);

// The -l or -L line of a catalog: its name, then "\n", or NUL for -Z.
std::string NameLine(std::string_view catalog, bool nul, bool terminal);

// The -c line of a catalog: "NAME:COUNT" as grep writes it ("NAME\0COUNT"
// for -Z), or the bare count when `named` is false (one catalog).
std::string CountLine(std::string_view catalog, bool named, int64_t count, bool nul, bool terminal);
// --total's last line, in the same form: "total:N", or "total\0N" for -Z.
std::string TotalLine(int64_t total, bool nul);

}  // namespace librix
