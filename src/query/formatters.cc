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

std::string CsvHeaderRow() {
  return std::string(
             "catalog,library,file,type,user,date,date_iso,bytes,count,weeks,avg_per_week,title,"
             "keywords,description") +
         kCrLf;
}

std::string CsvRow(const EntryFields& f, TextEncoding encoding) {
  std::string row;
  row.reserve(256 + f.description.size() + f.description.size() / 4);
  const auto put = [&](std::string_view t) { AppendCsvText(t, encoding, row); };
  const auto number = [&](int64_t n) {
    AppendNumber(n, row);
    row += ',';
  };
  AppendCsvField(NameText(f.catalog, encoding), row);
  row += ',';
  number(f.library);
  for (const std::string* t : {&f.file, &f.type, &f.user, &f.date}) {
    put(*t);
    row += ',';
  }
  row += f.dateIso;
  row += ',';
  number(f.bytes);
  number(f.count);
  number(f.weeks);
  number(f.avgPerWeek);
  put(f.title);
  row += ',';
  put(f.keywords);
  row += ',';
  put(f.description);
  row += kCrLf;
  return row;
}

std::string JsonLine(const EntryFields& f) {
  // The catalog's name is the system's bytes: the JSON writer replaces what
  // is not UTF-8. Every other text is a catalog's, always valid once
  // converted, and written here as the writer would write it.
  std::string out = "{\"catalog\":";
  out.reserve(256 + f.description.size() + f.description.size() / 4);
  if (std::all_of(f.catalog.begin(), f.catalog.end(),
                  [](char c) { return IsPlainAscii(c) && c != '"' && c != '\\'; })) {
    out += '"';
    out += f.catalog;
    out += '"';
  } else {
    out += Dump(Json(f.catalog));
    out.pop_back();  // its line end
  }
  // Each member's name with the comma before it and the opening of its value.
  const auto text = [&](std::string_view opening, std::string_view value) {
    out.append(opening);
    AppendJsonCatalogText(value, out);
    out += '"';
  };
  const auto number = [&](std::string_view opening, int64_t n) {
    out.append(opening);
    AppendNumber(n, out);
  };
  using namespace std::string_view_literals;
  number(",\"library\":"sv, f.library);
  text(",\"file\":\""sv, f.file);
  text(",\"type\":\""sv, f.type);
  text(",\"user\":\""sv, f.user);
  text(",\"date\":\""sv, f.date);
  if (f.dateIso.empty()) {
    out.append(",\"date_iso\":null"sv);
  } else {
    out.append(",\"date_iso\":\""sv);
    out.append(f.dateIso);
    out += '"';
  }
  number(",\"bytes\":"sv, f.bytes);
  number(",\"count\":"sv, f.count);
  number(",\"weeks\":"sv, f.weeks);
  number(",\"avg_per_week\":"sv, f.avgPerWeek);
  text(",\"title\":\""sv, f.title);
  text(",\"keywords\":\""sv, f.keywords);
  text(",\"description\":\""sv, f.description);
  out += "}\n";
  return out;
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
    AppendCatalogText(line, encoding, out);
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
