#include "query/formatters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp437.h"
#include "platform/showable_name.h"

namespace librix {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kCrLf = "\r\n";

// The UTF-8 form of every CP437 byte, made once: a glyph is at most 3 bytes.
struct Utf8Forms {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> size{};
};

const Utf8Forms& Forms() {
  static const Utf8Forms forms = [] {
    Utf8Forms f;
    std::string one;
    for (int b = 0; b < 256; ++b) {
      one.clear();
      AppendUtf8(one, Cp437ToUnicode(static_cast<uint8_t>(b)));
      std::copy(one.begin(), one.end(), f.bytes[static_cast<size_t>(b)].begin());
      f.size[static_cast<size_t>(b)] = static_cast<uint8_t>(one.size());
    }
    return f;
  }();
  return forms;
}

// A byte that is its own glyph: printable ASCII (CP437 shows 0x20 to 0x7E as
// ASCII does).
inline bool IsPlainAscii(char c) { return static_cast<uint8_t>(c) - 0x20u < 0x5Fu; }

// The first byte at or after `p` that is no plain ASCII or is `a` or `b`
// (plain bytes themselves); `end` when there is none. `begin`: where the text
// starts, at or before `p` (its last 16 bytes are compared at once).
const char* NextSpecial(const char* begin, const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi8(0x20);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i ca = _mm_set1_epi8(a);
  const __m128i cb = _mm_set1_epi8(b);
  const auto special = [&](const char* at) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    // Signed: the bytes from 0x80 on are below 0x20 too.
    const __m128i odd = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(x, low), _mm_cmpeq_epi8(x, del)),
                                     _mm_or_si128(_mm_cmpeq_epi8(x, ca), _mm_cmpeq_epi8(x, cb)));
    return static_cast<unsigned>(_mm_movemask_epi8(odd));
  };
  for (; end - p >= 16; p += 16) {
    if (const unsigned mask = special(p)) return p + __builtin_ctz(mask);
  }
  if (p < end && end - begin >= 16) {
    // The text's last 16 bytes, those before `p` left out.
    const unsigned mask = special(end - 16) >> (16 - (end - p));
    return mask != 0 ? p + __builtin_ctz(mask) : end;
  }
#else
  (void)begin;
#endif
  while (p < end && IsPlainAscii(*p) && *p != a && *p != b) ++p;
  return p;
}

// The catalog text in UTF-8 appended to `out`: runs of plain ASCII copied
// whole, every other byte as its glyph; "\n" stays a line end. With
// `doubleQuotes`, each quote is written twice (inside a quoted CSV field).
void AppendGlyphs(std::string_view cp437, std::string& out, bool doubleQuotes = false) {
  const Utf8Forms& forms = Forms();
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  // A line end is no plain byte: as a stop it adds none.
  const char quote = doubleQuotes ? '"' : '\n';
  while (p < end) {
    const char* run = NextSpecial(cp437.data(), p, end, quote, '\n');
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    const auto b = static_cast<uint8_t>(*run);
    if (*run == '\n') {
      out += '\n';
    } else if (*run == '"') {
      out += "\"\"";
    } else {
      out.append(forms.bytes[b].data(), forms.size[b]);
    }
    p = run + 1;
  }
}

// A catalog text as a CSV field in `encoding`, appended to `out`: what
// AppendCsvField makes of its converted text, in one pass. No byte but a
// quote, a comma, CR or LF becomes one of those, and CR does only in the raw
// bytes; a quote is doubled wherever it stands, since it quotes the field.
void AppendCsvText(std::string_view cp437, TextEncoding encoding, std::string& out) {
  const Utf8Forms& forms = Forms();
  const size_t start = out.size();
  bool quote = false;
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = NextSpecial(cp437.data(), p, end, ',', '"');
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    const char c = *run;
    const auto b = static_cast<uint8_t>(c);
    p = run + 1;
    if (c == '"') {
      out += "\"\"";
      quote = true;
    } else if (c == ',' || c == '\n') {
      out += c;
      quote = true;
    } else if (encoding == TextEncoding::kRaw) {
      out += c;
      if (c == '\r') quote = true;
    } else {
      out.append(forms.bytes[b].data(), forms.size[b]);
    }
  }
  if (quote) {
    out.insert(start, 1, '"');
    out += '"';
  }
}

// `text` as a CSV field appended to `out`, quoted as CsvField quotes.
void AppendCsvField(std::string_view text, std::string& out) {
  bool quote = false;
  for (char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') {
      quote = true;
      break;
    }
  }
  if (!quote) {
    out.append(text);
    return;
  }
  out += '"';
  for (size_t at = 0;;) {
    const size_t q = text.find('"', at);
    out.append(text.substr(at, q == std::string_view::npos ? q : q - at + 1));
    if (q == std::string_view::npos) break;
    out += '"';
    at = q + 1;
  }
  out += '"';
}

void AppendNumber(int64_t n, std::string& out) {
  std::array<char, 24> digits{};
  const auto done = std::to_chars(digits.data(), digits.data() + digits.size(), n);
  out.append(digits.data(), static_cast<size_t>(done.ptr - digits.data()));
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
    // At the last byte next is 0, which keeps the test below from matching.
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
  AppendGlyphs(cp437, out);
  return out;
}

void AppendCatalogText(std::string_view cp437, TextEncoding encoding, std::string& out) {
  if (encoding == TextEncoding::kRaw) {
    out.append(cp437);
  } else {
    AppendGlyphs(cp437, out);
  }
}

void AppendJsonCatalogText(std::string_view cp437, std::string& out) {
  constexpr std::string_view kHex = "0123456789abcdef";
  const Utf8Forms& forms = Forms();
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = NextSpecial(cp437.data(), p, end, '"', '\\');
    out.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    const auto b = static_cast<uint8_t>(*run);
    p = run + 1;
    // The escapes of the JSON writer, and DEL's (see Dump).
    switch (b) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (b < 0x20 || b == 0x7F) {
      out += "\\u00";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out.append(forms.bytes[b].data(), forms.size[b]);
    }
  }
}

std::string NameText(std::string_view name, TextEncoding encoding) {
  return encoding == TextEncoding::kRaw ? std::string(name) : ShowableName(name);
}

std::string CsvField(std::string_view text) {
  std::string out;
  AppendCsvField(text, out);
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
  AppendCsvRow(f, encoding, columns, row);
  return row;
}

void AppendCsvRow(const EntryFields& f, TextEncoding encoding, const std::vector<Column>& columns,
                  std::string& row) {
  const std::vector<ColumnInfo>& all = AllColumns();
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) row += ',';
    const Column column = columns[i];
    switch (all[static_cast<size_t>(column)].kind) {
      case ColumnKind::kName:
        AppendCsvField(NameText(TextOf(f, column), encoding), row);
        break;
      case ColumnKind::kNumber:
        AppendNumber(NumberOf(f, column), row);
        break;
      case ColumnKind::kText:
        AppendCsvText(TextOf(f, column), encoding, row);
        break;
      case ColumnKind::kIsoDate:
        row.append(TextOf(f, column));
        break;
    }
  }
  row += kCrLf;
}

std::string JsonLine(const EntryFields& f, const std::vector<Column>& columns) {
  std::string out;
  AppendJsonLine(f, columns, out);
  return out;
}

void AppendJsonLine(const EntryFields& f, const std::vector<Column>& columns, std::string& out) {
  // A name is the system's bytes: the JSON writer replaces what is not UTF-8.
  // Every other text is a catalog's, always valid once converted, and written
  // here as the writer would write it. The keys are plain ASCII.
  out += '{';
  // Each member's name, quoted, and its colon, made once.
  static const std::vector<std::string> openings = [] {
    std::vector<std::string> made;
    for (const ColumnInfo& info : AllColumns())
      made.push_back("\"" + std::string(info.name) + "\":");
    return made;
  }();
  const std::vector<ColumnInfo>& all = AllColumns();
  bool firstMember = true;
  for (const Column column : columns) {
    const auto at = static_cast<size_t>(column);
    if (!firstMember) out += ',';
    firstMember = false;
    out.append(openings[at]);
    const std::string_view text = TextOf(f, column);
    switch (all[at].kind) {
      case ColumnKind::kName:
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return IsPlainAscii(c) && c != '"' && c != '\\'; })) {
          out += '"';
          out.append(text);
          out += '"';
        } else {
          out += Dump(Json(text));
          out.pop_back();  // its line end
        }
        break;
      case ColumnKind::kNumber:
        AppendNumber(NumberOf(f, column), out);
        break;
      case ColumnKind::kText:
        out += '"';
        AppendJsonCatalogText(text, out);
        out += '"';
        break;
      case ColumnKind::kIsoDate:
        if (text.empty()) {
          out += "null";
        } else {
          out += '"';
          out.append(text);
          out += '"';
        }
        break;
    }
  }
  out += "}\n";
}

std::string FieldsLine(const EntryFields& f, const std::vector<Column>& columns,
                       TextEncoding encoding) {
  std::string line;
  line.reserve(128 + f.description.size() + f.description.size() / 4);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line += '\t';
    const Column column = columns[i];
    switch (InfoOf(column).kind) {
      case ColumnKind::kName:
        line += NameText(TextOf(f, column), encoding);
        break;
      case ColumnKind::kNumber:
        AppendNumber(NumberOf(f, column), line);
        break;
      case ColumnKind::kText: {
        const size_t from = line.size();
        AppendCatalogText(TextOf(f, column), encoding, line);
        std::replace(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), '\n', ' ');
        break;
      }
      case ColumnKind::kIsoDate:
        line.append(TextOf(f, column));
        break;
    }
  }
  line += '\n';
  return line;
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
  std::string out;
  AppendTextEntry(record, entryLines, encoding, prefix, out);
  return out;
}

void AppendTextEntry(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                     TextEncoding encoding, std::string_view prefix, std::string& out) {
  // The header and file lines as decorated, the rest as the catalog has
  // them, up to the last line that is not blank.
  size_t last = entryLines.size();
  while (last > layout::kFileLine && TrimRight(entryLines[last - 1]).empty()) --last;
  const auto line = [&](std::string_view text) {
    out += prefix;
    AppendCatalogText(TrimRight(text), encoding, out);
    out += '\n';
  };
  line(record.Slot(layout::kHeaderLine));
  line(record.Slot(layout::kFileLine));
  for (size_t k = layout::kFileLine + 1; k <= last; ++k) line(entryLines[k - 1]);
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

std::string TextPrefix(const QueryOptions& options, int64_t entry, int64_t offset) {
  if (!options.entryNumbers) return "";
  std::string prefix;
  AppendNumber(entry, prefix);
  prefix += ':';
  AppendNumber(offset, prefix);
  prefix += ':';
  return prefix;
}

std::string FormattedEntry(const QueryOptions& options, const EntryFields& fields,
                           const CatalogRecord& record, const std::vector<std::string>& entryLines,
                           TextEncoding encoding, int64_t& heldAtLimit) {
  std::string out;
  AppendFormattedEntry(options, fields, record, entryLines, encoding, heldAtLimit, out);
  return out;
}

void AppendFormattedEntry(const QueryOptions& options, const EntryFields& fields,
                          const CatalogRecord& record, const std::vector<std::string>& entryLines,
                          TextEncoding encoding, int64_t& heldAtLimit, std::string& out) {
  switch (options.format) {
    case QueryFormat::kText:
      if (options.fieldsGiven) {
        out += FieldsLine(fields, options.fields, encoding);
      } else {
        AppendTextEntry(record, entryLines, encoding,
                        TextPrefix(options, fields.entry, fields.offset), out);
      }
      return;
    case QueryFormat::kCsv:
      AppendCsvRow(fields, encoding, options.fields, out);
      return;
    case QueryFormat::kJson:
      AppendJsonLine(fields, options.fields, out);
      return;
    case QueryFormat::kSql:
      out += SqlRow(fields, options.fields, options.table);
      return;
    case QueryFormat::kCat:
      out += CatEntry(record, entryLines, encoding, heldAtLimit);
      return;
  }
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
