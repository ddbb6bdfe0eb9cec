#include "query/formatters.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "platform/showable_name.h"

namespace librix {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kCrLf = "\r\n";

// CP437 as Unicode for JSON: the control bytes as the control characters
// they are (the writer escapes them), every other byte as its character.
std::string JsonText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    AppendUtf8(out, b < 0x20 || b == 0x7F ? char32_t{b} : Cp437ToUnicode(b));
  }
  return out;
}

std::string Dump(const Json& j) {
  // Names are the system's bytes and need not be UTF-8: the writer replaces
  // what is not. It escapes U+0000 to U+001F but writes DEL and the C1
  // controls as they are; those are escaped here. Outside strings JSON has
  // neither, and their UTF-8 forms (0x7F, 0xC2 0x80 to 0xC2 0x9F) are no part
  // of any other character.
  const std::string dumped = j.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string out;
  out.reserve(dumped.size() + 1);
  for (size_t i = 0; i < dumped.size(); ++i) {
    const auto b = static_cast<uint8_t>(dumped[i]);
    const auto next = i + 1 < dumped.size() ? static_cast<uint8_t>(dumped[i + 1]) : 0;
    if (b == 0x7F || (b == 0xC2 && next >= 0x80 && next <= 0x9F)) {
      const unsigned cp = b == 0x7F ? 0x7Fu : next;
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[cp >> 4];
      out += kHex[cp & 0xF];
      if (b == 0xC2) ++i;
    } else {
      out += static_cast<char>(b);
    }
  }
  out += '\n';
  return out;
}

}  // namespace

std::string CatalogText(std::string_view cp437, TextEncoding encoding) {
  if (encoding == TextEncoding::kRaw) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  for (char c : cp437) {
    if (c == '\n') {
      out += c;
    } else {
      AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
    }
  }
  return out;
}

std::string NameText(std::string_view name, TextEncoding encoding) {
  return encoding == TextEncoding::kRaw ? std::string(name) : ShowableName(name);
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string CsvHeaderRow(const std::vector<Column>& columns) {
  std::string row;
  for (const Column column : columns) {
    if (!row.empty()) row += ',';
    row += InfoOf(column).name;
  }
  return row + kCrLf;
}

std::string CsvRow(const EntryFields& f, TextEncoding encoding,
                   const std::vector<Column>& columns) {
  std::string row;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) row += ',';
    const Column column = columns[i];
    switch (InfoOf(column).kind) {
      case ColumnKind::kName:
        row += CsvField(NameText(TextOf(f, column), encoding));
        break;
      case ColumnKind::kNumber:
        row += std::to_string(NumberOf(f, column));
        break;
      case ColumnKind::kText:
        row += CsvField(CatalogText(TextOf(f, column), encoding));
        break;
      case ColumnKind::kIsoDate:
        row += TextOf(f, column);
        break;
    }
  }
  return row + kCrLf;
}

std::string JsonLine(const EntryFields& f, const std::vector<Column>& columns) {
  Json j = Json::object();
  for (const Column column : columns) {
    const std::string key(InfoOf(column).name);
    const std::string_view text = TextOf(f, column);
    switch (InfoOf(column).kind) {
      case ColumnKind::kName:
        j[key] = text;
        break;
      case ColumnKind::kNumber:
        j[key] = NumberOf(f, column);
        break;
      case ColumnKind::kText:
        j[key] = JsonText(text);
        break;
      case ColumnKind::kIsoDate:
        if (text.empty()) {
          j[key] = nullptr;
        } else {
          j[key] = text;
        }
        break;
    }
  }
  return Dump(j);
}

std::string FieldsLine(const EntryFields& f, const std::vector<Column>& columns,
                       TextEncoding encoding) {
  std::string line;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line += '\t';
    const Column column = columns[i];
    switch (InfoOf(column).kind) {
      case ColumnKind::kName:
        line += NameText(TextOf(f, column), encoding);
        break;
      case ColumnKind::kNumber:
        line += std::to_string(NumberOf(f, column));
        break;
      case ColumnKind::kText: {
        std::string text = CatalogText(TextOf(f, column), encoding);
        std::replace(text.begin(), text.end(), '\n', ' ');
        line += text;
        break;
      }
      case ColumnKind::kIsoDate:
        line += TextOf(f, column);
        break;
    }
  }
  return line + '\n';
}

std::string SqlString(std::string_view utf8) {
  std::string out = "'";
  for (char c : utf8) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

std::string SqlIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string SqlStart(const std::vector<Column>& columns, std::string_view table) {
  std::string out = "BEGIN;\nDROP TABLE IF EXISTS " + SqlIdentifier(table) + ";\nCREATE TABLE " +
                    SqlIdentifier(table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) out += ", ";
    const ColumnInfo& info = InfoOf(columns[i]);
    out += SqlIdentifier(info.name);
    out += info.kind == ColumnKind::kNumber ? " INTEGER" : " TEXT";
  }
  return out + ");\n";
}

std::string SqlRow(const EntryFields& f, const std::vector<Column>& columns,
                   std::string_view table) {
  std::string row = "INSERT INTO " + SqlIdentifier(table) + " VALUES (";
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) row += ", ";
    const Column column = columns[i];
    const std::string_view text = TextOf(f, column);
    switch (InfoOf(column).kind) {
      case ColumnKind::kName:
        row += SqlString(ShowableName(text));
        break;
      case ColumnKind::kNumber:
        row += std::to_string(NumberOf(f, column));
        break;
      case ColumnKind::kText:
        row += SqlString(CatalogText(text, TextEncoding::kUtf8));
        break;
      case ColumnKind::kIsoDate:
        row += text.empty() ? std::string("NULL") : SqlString(text);
        break;
    }
  }
  return row + ");\n";
}

std::string SqlEnd() { return "COMMIT;\n"; }

std::string TextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                      TextEncoding encoding, std::string_view prefix) {
  // The header and file lines as decorated, the rest as the catalog has them.
  std::vector<std::string_view> lines = {TrimRight(record.Slot(layout::kHeaderLine)),
                                         TrimRight(record.Slot(layout::kFileLine))};
  for (size_t k = layout::kFileLine + 1; k <= entryLines.size(); ++k) {
    lines.push_back(TrimRight(entryLines[k - 1]));
  }
  while (lines.size() > 2 && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::string_view line : lines) {
    out += prefix;
    out += CatalogText(line, encoding);
    out += '\n';
  }
  return out;
}

std::string CatEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                     TextEncoding encoding, int64_t& heldAtLimit) {
  const LaidOutEntry laid = LayOutEntry(PiecesOf(record, entryLines));
  heldAtLimit += laid.heldAtLimit;
  std::string out;
  for (const std::string& line : laid.lines) {
    out += CatalogText(line, encoding);
    out += kCrLf;
  }
  return out;
}

std::string OutputStart(const QueryOptions& options) {
  if (options.listing != QueryListing::kEntries) return "";
  switch (options.format) {
    case QueryFormat::kCsv:
      return CsvHeaderRow(options.fields);
    case QueryFormat::kSql:
      return SqlStart(options.fields, options.table);
    case QueryFormat::kText:
    case QueryFormat::kJson:
    case QueryFormat::kCat:
      break;
  }
  return "";
}

std::string EntrySeparator(const QueryOptions& options) {
  switch (options.format) {
    case QueryFormat::kText:
      return options.fieldsGiven ? "" : "\n";
    case QueryFormat::kCat:
      return kCrLf;  // one blank line between entries
    case QueryFormat::kCsv:
    case QueryFormat::kJson:
    case QueryFormat::kSql:
      break;
  }
  return "";
}

std::string OutputEnd(const QueryOptions& options) {
  return options.listing == QueryListing::kEntries && options.format == QueryFormat::kSql ? SqlEnd()
                                                                                          : "";
}

std::string ListedName(std::string_view catalog, bool terminal) {
  return terminal ? ShowableName(catalog) : std::string(catalog);
}

std::string NameLine(std::string_view catalog, bool nul, bool terminal) {
  return ListedName(catalog, terminal) + (nul ? '\0' : '\n');
}

std::string CountLine(std::string_view catalog, bool named, int64_t count, bool nul,
                      bool terminal) {
  std::string line;
  if (named) line = ListedName(catalog, terminal) + (nul ? '\0' : ':');
  return line + std::to_string(count) + "\n";
}

std::string TotalLine(int64_t total, bool nul) {
  return std::string("total") + (nul ? '\0' : ':') + std::to_string(total) + "\n";
}

}  // namespace librix
