#include "query/formatters.h"

#include <nlohmann/json.hpp>

#include "platform/cp437.h"

namespace librix {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kCrLf = "\r\n";

std::string Dump(const Json& j) {
  // File names are the system's bytes and need not be UTF-8: replace what is not.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace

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

std::string CsvHeaderRow() {
  return std::string(
             "catalog,library,file,type,user,date,bytes,count,weeks,avg_per_week,title,keywords,"
             "description") +
         kCrLf;
}

std::string CsvRow(const EntryFields& f) {
  std::string row;
  const auto text = [&](std::string_view t) {
    row += CsvField(t);
    row += ',';
  };
  const auto number = [&](int64_t n) {
    row += std::to_string(n);
    row += ',';
  };
  text(f.catalog);
  number(f.library);
  text(f.file);
  text(f.type);
  text(f.user);
  text(f.date);
  number(f.bytes);
  number(f.count);
  number(f.weeks);
  number(f.avgPerWeek);
  text(f.title);
  text(f.keywords);
  row += CsvField(f.description);
  row += kCrLf;
  return row;
}

std::string JsonLine(const EntryFields& f) {
  Json j;
  j["catalog"] = f.catalog;
  j["library"] = f.library;
  j["file"] = Cp437ToUtf8Text(f.file);
  j["type"] = Cp437ToUtf8Text(f.type);
  j["user"] = Cp437ToUtf8Text(f.user);
  j["date"] = Cp437ToUtf8Text(f.date);
  j["bytes"] = f.bytes;
  j["count"] = f.count;
  j["weeks"] = f.weeks;
  j["avg_per_week"] = f.avgPerWeek;
  j["title"] = Cp437ToUtf8Text(f.title);
  j["keywords"] = Cp437ToUtf8Text(f.keywords);
  j["description"] = Cp437ToUtf8Text(f.description);
  return Dump(j);
}

std::string TextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines) {
  std::vector<std::string_view> lines = {TrimRight(record.Slot(1)), TrimRight(record.Slot(2))};
  for (size_t k = 3; k <= entryLines.size(); ++k) lines.push_back(TrimRight(entryLines[k - 1]));
  while (lines.size() > 2 && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::string_view line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

std::string OutputStart(QueryFormat format, bool countOnly) {
  if (format != QueryFormat::kCsv) return "";
  return countOnly ? std::string("catalog,count") + kCrLf : CsvHeaderRow();
}

std::string EntrySeparator(QueryFormat format) { return format == QueryFormat::kText ? "\n" : ""; }

std::string CountLine(QueryFormat format, std::string_view catalog, int64_t count) {
  switch (format) {
    case QueryFormat::kCsv:
      return CsvField(catalog) + "," + std::to_string(count) + kCrLf;
    case QueryFormat::kJson: {
      Json j;
      j["catalog"] = catalog;
      j["count"] = count;
      return Dump(j);
    }
    case QueryFormat::kText:
      break;
  }
  return std::string(catalog) + ": " + std::to_string(count) + "\n";
}

std::string TotalLine(QueryFormat format, int64_t total) {
  switch (format) {
    case QueryFormat::kCsv:
      return "," + std::to_string(total) + kCrLf;
    case QueryFormat::kJson: {
      Json j;
      j["total"] = total;
      return Dump(j);
    }
    case QueryFormat::kText:
      break;
  }
  return "total: " + std::to_string(total) + "\n";
}

}  // namespace librix
