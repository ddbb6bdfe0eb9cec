// The columns of librix-query's CSV, JSON, SQL and --fields text output: one
// table of their names and kinds, the default list, and --fields' parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query/entry_fields.h"

namespace librix {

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

// The value of a kNumber column (inline: the writers ask for every column of
// every row).
inline int64_t NumberOf(const EntryFields& f, Column column) {
  switch (column) {
    case Column::kEntry:
      return f.entry;
    case Column::kOffset:
      return f.offset;
    case Column::kLibrary:
      return f.library;
    case Column::kBytes:
      return f.bytes;
    case Column::kCount:
      return f.count;
    case Column::kWeeks:
      return f.weeks;
    case Column::kAvgPerWeek:
      return f.avgPerWeek;
    default:
      break;
  }
  return 0;
}

// The value of a kName, kText or kIsoDate column.
inline std::string_view TextOf(const EntryFields& f, Column column) {
  switch (column) {
    case Column::kCatalog:
      return f.catalog;
    case Column::kFile:
      return f.file;
    case Column::kType:
      return f.type;
    case Column::kUser:
      return f.user;
    case Column::kDate:
      return f.date;
    case Column::kDateIso:
      return f.dateIso;
    case Column::kTitle:
      return f.title;
    case Column::kKeywords:
      return f.keywords;
    case Column::kDescription:
      return f.description;
    default:
      break;
  }
  return {};
}

}  // namespace librix
