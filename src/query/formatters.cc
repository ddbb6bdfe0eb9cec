#include "query/formatters.h"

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

std::string CsvHeaderRow() {
  return std::string(
             "catalog,library,file,type,user,date,date_iso,bytes,count,weeks,avg_per_week,title,"
             "keywords,description") +
         kCrLf;
}

std::string CsvRow(const EntryFields& f, TextEncoding encoding) {
  std::string row;
  const auto text = [&](std::string_view t) {
    row += CsvField(CatalogText(t, encoding));
    row += ',';
  };
  const auto number = [&](int64_t n) {
    row += std::to_string(n);
    row += ',';
  };
  row += CsvField(NameText(f.catalog, encoding));
  row += ',';
  number(f.library);
  text(f.file);
  text(f.type);
  text(f.user);
  text(f.date);
  row += f.dateIso;
  row += ',';
  number(f.bytes);
  number(f.count);
  number(f.weeks);
  number(f.avgPerWeek);
  text(f.title);
  text(f.keywords);
  row += CsvField(CatalogText(f.description, encoding));
  row += kCrLf;
  return row;
}

std::string JsonLine(const EntryFields& f) {
  Json j;
  j["catalog"] = f.catalog;
  j["library"] = f.library;
  j["file"] = JsonText(f.file);
  j["type"] = JsonText(f.type);
  j["user"] = JsonText(f.user);
  j["date"] = JsonText(f.date);
  if (f.dateIso.empty()) {
    j["date_iso"] = nullptr;
  } else {
    j["date_iso"] = f.dateIso;
  }
  j["bytes"] = f.bytes;
  j["count"] = f.count;
  j["weeks"] = f.weeks;
  j["avg_per_week"] = f.avgPerWeek;
  j["title"] = JsonText(f.title);
  j["keywords"] = JsonText(f.keywords);
  j["description"] = JsonText(f.description);
  return Dump(j);
}

std::string TextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                      TextEncoding encoding) {
  // The header and file lines as decorated, the rest as the catalog has them.
  std::vector<std::string_view> lines = {TrimRight(record.Slot(layout::kHeaderLine)),
                                         TrimRight(record.Slot(layout::kFileLine))};
  for (size_t k = layout::kFileLine + 1; k <= entryLines.size(); ++k) {
    lines.push_back(TrimRight(entryLines[k - 1]));
  }
  while (lines.size() > 2 && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::string_view line : lines) {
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

std::string OutputStart(QueryFormat format, QueryListing listing) {
  if (format != QueryFormat::kCsv) return "";
  switch (listing) {
    case QueryListing::kEntries:
      return CsvHeaderRow();
    case QueryListing::kCount:
      return std::string("catalog,count") + kCrLf;
    case QueryListing::kNames:
      return std::string("catalog") + kCrLf;
    case QueryListing::kQuiet:
      break;
  }
  return "";
}

std::string EntrySeparator(QueryFormat format) {
  switch (format) {
    case QueryFormat::kText:
      return "\n";
    case QueryFormat::kCat:
      return kCrLf;  // one blank line between entries
    case QueryFormat::kCsv:
    case QueryFormat::kJson:
      break;
  }
  return "";
}

std::string CountLine(QueryFormat format, std::string_view catalog, int64_t count,
                      TextEncoding encoding) {
  switch (format) {
    case QueryFormat::kCsv:
      return CsvField(NameText(catalog, encoding)) + "," + std::to_string(count) + kCrLf;
    case QueryFormat::kJson: {
      Json j;
      j["catalog"] = catalog;
      j["count"] = count;
      return Dump(j);
    }
    case QueryFormat::kText:
    case QueryFormat::kCat:
      break;
  }
  return NameText(catalog, encoding) + ": " + std::to_string(count) + "\n";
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
    case QueryFormat::kCat:
      break;
  }
  return "total: " + std::to_string(total) + "\n";
}

std::string NameLine(QueryFormat format, std::string_view catalog, TextEncoding encoding) {
  switch (format) {
    case QueryFormat::kCsv:
      return CsvField(NameText(catalog, encoding)) + kCrLf;
    case QueryFormat::kJson: {
      Json j;
      j["catalog"] = catalog;
      return Dump(j);
    }
    case QueryFormat::kText:
    case QueryFormat::kCat:
      break;
  }
  return NameText(catalog, encoding) + "\n";
}

}  // namespace librix
