// The columns of librix-query's CSV, JSON, SQL and --fields text output: one
// table of their names and kinds, the default list, and --fields' parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace librix {

struct EntryFields;

// In the order of the default list.
enum class Column {
  kCatalog,
  kEntry,
  kOffset,
  kLibrary,
  kFile,
  kType,
  kUser,
  kDate,
  kDateIso,
  kBytes,
  kCount,
  kWeeks,
  kAvgPerWeek,
  kTitle,
  kKeywords,
  kDescription,
};

// What a column holds, which decides how each format writes it.
enum class ColumnKind {
  kName,     // a file name: the system's bytes
  kNumber,   // a whole number
  kText,     // a catalog text: code page 437
  kIsoDate,  // YYYY-MM-DD, or empty when the entry has no real date
};

struct ColumnInfo {
  Column column;
  std::string_view name;  // as the CSV header and JSON keys have it
  ColumnKind kind;
};

// Every column, in the default order.
const std::vector<ColumnInfo>& AllColumns();

const ColumnInfo& InfoOf(Column column);

// The columns written without --fields: all but entry and offset, which
// `entryNumbers` (-n) adds after the catalog.
std::vector<Column> DefaultColumns(bool entryNumbers);

// DefaultColumns(false), made once.
const std::vector<Column>& StandardColumns();

// A comma-separated list of column names, in the order given. False with
// `error` set for an empty list, an unknown name (the known names listed)
// or a name given twice.
bool ParseColumns(std::string_view list, std::vector<Column>& columns, std::string& error);

// The value of a kNumber column.
int64_t NumberOf(const EntryFields& fields, Column column);

// The value of a kName, kText or kIsoDate column.
std::string_view TextOf(const EntryFields& fields, Column column);

}  // namespace librix
