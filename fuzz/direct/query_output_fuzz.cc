// librix-query's output formatters over any field bytes and any file name:
// each CSV row parses back (RFC 4180) into its fields, each JSON line parses
// back and its texts turn back into the catalog's own bytes, and text or CSV
// in UTF-8 (what a terminal always gets) holds no control byte but its line
// ends.
//
// SQL rows parse back into their values, every string valid UTF-8 without a
// NUL, and the names of -c, -l and -L come out as their bytes (terminal-safe
// for a terminal).
//
// The input's first byte picks the way; the rest, through FuzzedDataProvider,
// is an entry's fields and numbers for CSV, JSON or SQL, or a file name with a
// count for the -c, -l and -L lines, or an entry's lines
// (split at CR and LF, as the line reader splits them) with the values of its
// decorated record for the whole way from an entry to its fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_record.h"
#include "check.h"
#include "platform/cp437.h"
#include "platform/showable_name.h"
#include "query/entry_fields.h"
#include "query/formatters.h"
#include "query/query_columns.h"

namespace {

using librix::TextEncoding;
using librix::fuzz::Require;
using Json = nlohmann::ordered_json;

constexpr TextEncoding kEncodings[] = {TextEncoding::kUtf8, TextEncoding::kRaw};

// Every column, entry and offset included.
const std::vector<librix::Column>& Columns() {
  static const std::vector<librix::Column> columns = librix::DefaultColumns(true);
  return columns;
}

// Calls `each` with the code points of `s`; false when `s` is not
// well-formed UTF-8 (an overlong form, a surrogate, beyond U+10FFFF, cut
// short) or `each` says stop.
template <typename Each>
LIBRIX_FUZZ_CHECKER bool ForEachCodePoint(std::string_view s, Each each) {
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    size_t length = b < 0x80                 ? 1
                    : b >= 0xC2 && b <= 0xDF ? 2
                    : b >= 0xE0 && b <= 0xEF ? 3
                    : b >= 0xF0 && b <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || i + length > s.size()) return false;
    char32_t cp = length == 1 ? b : b & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (!each(cp)) return false;
    i += length;
  }
  return true;
}

LIBRIX_FUZZ_CHECKER bool IsUtf8(std::string_view s) {
  return ForEachCodePoint(s, [](char32_t) { return true; });
}

LIBRIX_FUZZ_CHECKER bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// What a terminal may be sent: well-formed UTF-8 whose only control
// characters are those in `allowed`.
LIBRIX_FUZZ_CHECKER void RequireTerminalSafe(std::string_view out, std::u32string_view allowed,
                                             const char* what) {
  Require(ForEachCodePoint(out,
                           [&](char32_t cp) {
                             return !IsControl(cp) || allowed.find(cp) != std::u32string_view::npos;
                           }),
          what);
}

// One RFC 4180 record ended by CR LF, and nothing after it; false when the
// bytes are not one.
LIBRIX_FUZZ_CHECKER bool ParseCsvRow(std::string_view row, std::vector<std::string>& fields) {
  fields.clear();
  size_t i = 0;
  for (;;) {
    std::string field;
    if (i < row.size() && row[i] == '"') {
      for (++i;; ++i) {
        if (i >= row.size()) return false;
        if (row[i] == '"') {
          if (i + 1 < row.size() && row[i + 1] == '"') {
            field += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        field += row[i];
      }
    } else {
      while (i < row.size() && std::string_view(",\"\r\n").find(row[i]) == std::string_view::npos) {
        field += row[i++];
      }
    }
    fields.push_back(std::move(field));
    if (i < row.size() && row[i] == ',') {
      ++i;
      continue;
    }
    return row.substr(i) == "\r\n";
  }
}

// A JSON Lines line: one line, one value, no raw control byte (C1 and DEL
// included), well-formed UTF-8.
LIBRIX_FUZZ_CHECKER Json ParseJsonLine(std::string_view line) {
  Require(!line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1,
          "a JSON line is one line");
  RequireTerminalSafe(line.substr(0, line.size() - 1), U"", "a JSON line holds no raw control");
  Json j = Json::parse(line, nullptr, false);
  Require(!j.is_discarded(), "a JSON line parses back");
  return j;
}

// A JSON text back in CP437: controls stand for themselves, every other
// character for its glyph's byte.
LIBRIX_FUZZ_CHECKER std::optional<std::string> JsonTextToCp437(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string out;
  const bool back = ForEachCodePoint(value.get_ref<const std::string&>(), [&](char32_t cp) {
    if (cp < 0x20 || cp == 0x7F) {
      out += static_cast<char>(cp);
    } else if (const std::optional<uint8_t> b = librix::UnicodeToCp437(cp)) {
      out += static_cast<char>(*b);
    } else {
      return false;
    }
    return true;
  });
  if (!back) return std::nullopt;
  return out;
}

LIBRIX_FUZZ_CHECKER void CheckIsoDate(std::string_view iso) {
  if (iso.empty()) return;
  Require(iso.size() == 10 && iso[4] == '-' && iso[7] == '-', "an ISO date is YYYY-MM-DD");
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    Require(iso[i] >= '0' && iso[i] <= '9', "an ISO date is YYYY-MM-DD");
  }
}

LIBRIX_FUZZ_CHECKER void CheckCsv(const librix::EntryFields& f) {
  for (const TextEncoding encoding : kEncodings) {
    const auto text = [&](std::string_view t) { return librix::CatalogText(t, encoding); };
    const std::string row = librix::CsvRow(f, encoding, Columns());
    std::vector<std::string> fields;
    Require(ParseCsvRow(row, fields), "a CSV row is one RFC 4180 record");
    const std::vector<std::string> want = {librix::NameText(f.catalog, encoding),
                                           std::to_string(f.entry),
                                           std::to_string(f.offset),
                                           std::to_string(f.library),
                                           text(f.file),
                                           text(f.type),
                                           text(f.user),
                                           text(f.date),
                                           f.dateIso,
                                           std::to_string(f.bytes),
                                           std::to_string(f.count),
                                           std::to_string(f.weeks),
                                           std::to_string(f.avgPerWeek),
                                           text(f.title),
                                           text(f.keywords),
                                           text(f.description)};
    Require(fields == want, "a CSV row parses back into its fields");
    if (encoding == TextEncoding::kUtf8) {
      // The only line ends: the row's, and the description's own lines.
      RequireTerminalSafe(row.substr(0, row.size() - 2), U"\n", "UTF-8 CSV holds no control byte");
    }
  }
}

LIBRIX_FUZZ_CHECKER void CheckJson(const librix::EntryFields& f) {
  const Json j = ParseJsonLine(librix::JsonLine(f, Columns()));
  const std::vector<std::string> keys = {
      "catalog",  "entry", "offset", "library", "file",         "type",  "user",     "date",
      "date_iso", "bytes", "count",  "weeks",   "avg_per_week", "title", "keywords", "description"};
  Require(j.is_object() && j.size() == keys.size(), "a JSON entry has its fields");
  size_t k = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++k) {
    Require(it.key() == keys[k], "a JSON entry's fields in their order");
  }
  if (IsUtf8(f.catalog)) Require(j["catalog"] == f.catalog, "a UTF-8 catalog name comes back");
  Require(j["catalog"].is_string(), "the catalog name is a text");
  Require(j["entry"] == f.entry && j["offset"] == f.offset && j["library"] == f.library &&
              j["bytes"] == f.bytes && j["count"] == f.count && j["weeks"] == f.weeks &&
              j["avg_per_week"] == f.avgPerWeek,
          "the numbers come back");
  Require(f.dateIso.empty() ? j["date_iso"].is_null() : j["date_iso"] == f.dateIso,
          "the ISO date comes back");
  const std::pair<const char*, const std::string*> texts[] = {{"file", &f.file},
                                                              {"type", &f.type},
                                                              {"user", &f.user},
                                                              {"date", &f.date},
                                                              {"title", &f.title},
                                                              {"keywords", &f.keywords},
                                                              {"description", &f.description}};
  for (const auto& [key, bytes] : texts) {
    Require(JsonTextToCp437(j[key]) == *bytes, "a JSON text turns back into the catalog's bytes");
  }
}

// The -c, -l and -L lines: the name's own bytes into a pipe, with ":" or NUL
// before the count and a line end or NUL after a name; on a terminal, the
// name as messages show it, and nothing else that moves the cursor.
LIBRIX_FUZZ_CHECKER void CheckCatalogLines(const std::string& catalog, int64_t count) {
  const std::string n = std::to_string(count);
  for (const bool nul : {false, true}) {
    const char sep = nul ? '\0' : ':';
    Require(librix::CountLine(catalog, true, count, nul, false) == catalog + sep + n + "\n",
            "a count line is the name, its separator and the count");
    Require(librix::CountLine(catalog, false, count, nul, false) == n + "\n",
            "a count of one catalog is the bare count");
    Require(librix::NameLine(catalog, nul, false) == catalog + (nul ? '\0' : '\n'),
            "a name line is the name's bytes");
    Require(librix::TotalLine(count, nul) == "total" + std::string(1, sep) + n + "\n",
            "the total line");
    const std::string shown = librix::ShowableName(catalog);
    Require(librix::CountLine(catalog, true, count, nul, true) == shown + sep + n + "\n",
            "a terminal's count line shows the name safely");
    Require(librix::NameLine(catalog, nul, true) == shown + (nul ? '\0' : '\n'),
            "a terminal's name line shows the name safely");
  }
  const std::string line = librix::NameLine(catalog, false, true);
  RequireTerminalSafe(line.substr(0, line.size() - 1), U"", "a name moves no cursor");
}

// An SQL string literal at `i`: quotes doubled inside; false when there is none.
LIBRIX_FUZZ_CHECKER bool ParseSqlString(std::string_view sql, size_t& i, std::string& out) {
  if (i >= sql.size() || sql[i] != '\'') return false;
  out.clear();
  for (++i; i < sql.size(); ++i) {
    if (sql[i] == '\'') {
      if (i + 1 < sql.size() && sql[i + 1] == '\'') {
        out += '\'';
        ++i;
        continue;
      }
      ++i;
      return true;
    }
    out += sql[i];
  }
  return false;
}

// One INSERT into the table "t""q": its values, NULL as nullopt; false when
// the row is not one such statement ended by ");" and a line end.
LIBRIX_FUZZ_CHECKER bool ParseSqlRow(std::string_view row,
                                     std::vector<std::optional<std::string>>& values) {
  constexpr std::string_view kStart = "INSERT INTO \"t\"\"q\" VALUES (";
  if (!row.starts_with(kStart)) return false;
  values.clear();
  size_t i = kStart.size();
  for (;;) {
    std::string value;
    if (row.substr(i).starts_with("NULL")) {
      values.emplace_back();
      i += 4;
    } else if (i < row.size() && row[i] == '\'') {
      if (!ParseSqlString(row, i, value)) return false;
      values.emplace_back(value);
    } else {
      const size_t from = i;
      if (i < row.size() && row[i] == '-') ++i;
      while (i < row.size() && row[i] >= '0' && row[i] <= '9') ++i;
      if (i == from) return false;
      values.emplace_back(std::string(row.substr(from, i - from)));
    }
    if (row.substr(i).starts_with(", ")) {
      i += 2;
      continue;
    }
    return row.substr(i) == ");\n";
  }
}

LIBRIX_FUZZ_CHECKER void CheckSql(const librix::EntryFields& f) {
  const std::string row = librix::SqlRow(f, Columns(), "t\"q");
  Require(IsUtf8(row) && row.find('\0') == std::string::npos, "an SQL row is UTF-8 without a NUL");
  std::vector<std::optional<std::string>> values;
  Require(ParseSqlRow(row, values), "an SQL row is one INSERT");
  std::vector<std::optional<std::string>> want;
  for (const librix::Column column : Columns()) {
    const std::string_view text = librix::TextOf(f, column);
    switch (librix::InfoOf(column).kind) {
      case librix::ColumnKind::kName:
        want.emplace_back(librix::ShowableName(text));
        break;
      case librix::ColumnKind::kNumber:
        want.emplace_back(std::to_string(librix::NumberOf(f, column)));
        break;
      case librix::ColumnKind::kText:
        want.emplace_back(librix::CatalogText(text, TextEncoding::kUtf8));
        break;
      case librix::ColumnKind::kIsoDate:
        if (text.empty()) {
          want.emplace_back();
        } else {
          want.emplace_back(std::string(text));
        }
        break;
    }
  }
  Require(values == want, "an SQL row parses back into its values");
}

// Lines as the line reader gives them: cut at CR and at LF.
LIBRIX_FUZZ_CHECKER std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    const size_t end = bytes.find_first_of("\r\n", from);
    lines.emplace_back(bytes.substr(from, end == std::string_view::npos ? end : end - from));
    if (end == std::string_view::npos) return lines;
    from = end + 1;
  }
}

LIBRIX_FUZZ_CHECKER std::string Fixed(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// An entry's lines and record through the text output and into its fields,
// which then go out as CSV (`csv`) or JSON.
LIBRIX_FUZZ_CHECKER void CheckEntry(FuzzedDataProvider& in, const std::string& catalog, bool csv) {
  const std::vector<std::string> lines = SplitLines(in.ConsumeRandomLengthString(4000));
  librix::CatalogRecord record;
  for (size_t k = 0; k < lines.size() && k < record.lines.size(); ++k) {
    record.lines[k] = Fixed(lines[k], librix::kSlotWidth);
  }
  // The decoration rewrites slots 1 and 2; any line stands for what it writes.
  record.Slot(1) = Fixed(SplitLines(in.ConsumeRandomLengthString(100))[0], librix::kSlotWidth);
  record.Slot(2) = Fixed(SplitLines(in.ConsumeRandomLengthString(100))[0], librix::kSlotWidth);
  record.libraryNumber = in.ConsumeIntegral<int16_t>();
  record.dateText = SplitLines(in.ConsumeBytesAsString(9))[0];
  record.dateText.resize(9, ' ');
  record.weeksOld = in.ConsumeIntegral<int16_t>();
  record.avgPerWeek = in.ConsumeIntegral<int32_t>();

  // Text as librix shows an entry: each line once, in its order.
  const std::string raw = librix::TextEntry(record, lines, TextEncoding::kRaw);
  const std::string utf8 = librix::TextEntry(record, lines, TextEncoding::kUtf8);
  Require(raw.ends_with('\n') && utf8.ends_with('\n'), "a text entry ends with its line end");
  const std::vector<std::string> shown = SplitLines(raw.substr(0, raw.size() - 1));
  Require(shown.size() >= 2 && shown.size() <= std::max<size_t>(lines.size(), 2),
          "a text entry shows at most the entry's lines");
  Require(shown[0] == librix::TrimRight(record.Slot(1)) &&
              shown[1] == librix::TrimRight(record.Slot(2)),
          "a text entry starts with the decorated lines");
  for (size_t k = 2; k < shown.size(); ++k) {
    Require(shown[k] == librix::TrimRight(lines[k]), "a text entry shows the entry's own lines");
  }
  Require(shown.size() == 2 || !shown.back().empty(), "a text entry ends at its last text");
  RequireTerminalSafe(utf8, U"\n", "text in UTF-8 holds no control byte");
  Require(std::count(utf8.begin(), utf8.end(), '\n') == static_cast<std::ptrdiff_t>(shown.size()),
          "UTF-8 text has the lines of the raw text");

  const librix::EntryFields f = librix::ExtractFields(record, lines, catalog);
  CheckIsoDate(f.dateIso);
  for (const std::string* t : {&f.file, &f.type, &f.user, &f.date, &f.title, &f.keywords}) {
    Require(t->find_first_of("\r\n") == std::string::npos, "a one-line field holds no line end");
  }
  if (csv) {
    CheckCsv(f);
  } else {
    CheckJson(f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Each input takes one way, so that every way runs thousands of times a
  // second: a JSON parse under the sanitizers costs tens of microseconds.
  FuzzedDataProvider in(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
    case 1:
    case 3: {
      librix::EntryFields f;
      f.catalog = in.ConsumeRandomLengthString(100);
      f.entry = in.ConsumeIntegral<int64_t>();
      f.offset = in.ConsumeIntegral<int64_t>();
      f.file = in.ConsumeRandomLengthString(100);
      f.type = in.ConsumeRandomLengthString(20);
      f.user = in.ConsumeRandomLengthString(20);
      f.date = in.ConsumeRandomLengthString(20);
      f.dateIso = librix::IsoDate(in.ConsumeBytesAsString(9));
      f.title = in.ConsumeRandomLengthString(200);
      f.keywords = in.ConsumeRandomLengthString(400);
      f.description = in.ConsumeRandomLengthString(2000);
      f.library = in.ConsumeIntegral<int32_t>();
      f.bytes = in.ConsumeIntegral<int32_t>();
      f.count = in.ConsumeIntegral<int32_t>();
      f.weeks = in.ConsumeIntegral<int32_t>();
      f.avgPerWeek = in.ConsumeIntegral<int32_t>();
      CheckIsoDate(f.dateIso);
      if (data[0] % 5 == 0) {
        CheckCsv(f);
      } else if (data[0] % 5 == 1) {
        CheckJson(f);
      } else {
        CheckSql(f);
      }
      break;
    }
    case 2: {
      const int64_t count = in.ConsumeIntegral<int64_t>();
      CheckCatalogLines(in.ConsumeRemainingBytesAsString(), count);
      break;
    }
    case 4: {
      const std::string catalog = in.ConsumeRandomLengthString(100);
      CheckEntry(in, catalog, (data[0] / 5) % 2 == 0);
      break;
    }
  }
  return 0;
}
