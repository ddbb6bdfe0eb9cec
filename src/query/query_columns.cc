/*
 * A single static table, built on first use, drives everything here. Lookup by enum value, the
 * default lists and the parsing of a user's list all read it, so a column added there reaches all
 * three. The table's order matters twice: it is the order of default output, and it must match the
 * enum.
 */
#include "query/query_columns.h"

#include <algorithm>

#include "query/entry_fields.h"

namespace librix {

const std::vector<ColumnInfo>& AllColumns() {
  static const std::vector<ColumnInfo> columns = {
      {Column::kCatalog, "catalog", ColumnKind::kName},
      {Column::kEntry, "entry", ColumnKind::kNumber},
      {Column::kOffset, "offset", ColumnKind::kNumber},
      {Column::kLibrary, "library", ColumnKind::kNumber},
      {Column::kFile, "file", ColumnKind::kText},
      {Column::kType, "type", ColumnKind::kText},
      {Column::kUser, "user", ColumnKind::kText},
      {Column::kDate, "date", ColumnKind::kText},
      {Column::kDateIso, "date_iso", ColumnKind::kIsoDate},
      {Column::kBytes, "bytes", ColumnKind::kNumber},
      {Column::kCount, "count", ColumnKind::kNumber},
      {Column::kWeeks, "weeks", ColumnKind::kNumber},
      {Column::kAvgPerWeek, "avg_per_week", ColumnKind::kNumber},
      {Column::kTitle, "title", ColumnKind::kText},
      {Column::kKeywords, "keywords", ColumnKind::kText},
      {Column::kDescription, "description", ColumnKind::kText},
  };
  return columns;
}

// The enum value is the index, unchecked: kLibrary is 3 and finds the fourth row. A row out of
// enum order would silently give another column's name and kind.
const ColumnInfo& InfoOf(Column column) { return AllColumns()[static_cast<size_t>(column)]; }

std::vector<Column> DefaultColumns(bool entryNumbers) {
  std::vector<Column> columns;
  for (const ColumnInfo& info : AllColumns()) {
    const bool place = info.column == Column::kEntry || info.column == Column::kOffset;
    if (!place || entryNumbers) columns.push_back(info.column);
  }
  return columns;
}

const std::vector<Column>& StandardColumns() {
  static const std::vector<Column> columns = DefaultColumns(false);
  return columns;
}

// Names match exactly, case and spaces included, so "title, date" fails on " date". On failure
// `columns` keeps the names accepted before the bad one.
bool ParseColumns(std::string_view list, std::vector<Column>& columns, std::string& error) {
  columns.clear();
  const auto known = [] {
    std::string names;
    for (const ColumnInfo& info : AllColumns()) {
      if (!names.empty()) names += ",";
      names += info.name;
    }
    return names;
  };
  while (true) {
    const size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    const auto found = std::find_if(AllColumns().begin(), AllColumns().end(),
                                    [&](const ColumnInfo& info) { return info.name == name; });
    // An empty list, a doubled comma and a trailing comma all arrive here as an empty name.
    if (found == AllColumns().end()) {
      error = name.empty() ? std::string("an empty name") : "unknown field: " + std::string(name);
      error += " (the fields are " + known() + ")";
      return false;
    }
    if (std::find(columns.begin(), columns.end(), found->column) != columns.end()) {
      error = "the field " + std::string(name) + " is given twice";
      return false;
    }
    columns.push_back(found->column);
    // Must come before the removal below: npos + 1 wraps to 0, so the last name would be read
    // again and reported as given twice.
    if (comma == std::string_view::npos) return true;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace librix
