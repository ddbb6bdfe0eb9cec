#include "query/long_entry.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "catalog/entry_layout.h"
#include "platform/cp437.h"
#include "query/entry_fields.h"

namespace librix {
namespace {

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(' ') == line.npos; }

// What the lines after an entry's keyword line hold: its continuation lines
// (kept), and where its description runs.
struct Tail {
  std::vector<std::string> head;  // lines 1 to the last continuation line
  size_t descriptionFirst = 0;    // its first and last lines; 0: no description
  size_t descriptionLast = 0;
  size_t lastShown = 0;            // the last line from the third on that is not blank; 0: none
  bool descriptionQuoted = false;  // as a CSV field: it holds a comma, a quote or a line end
  bool descriptionHasCr = false;   // a CR, which quotes a raw CSV field
};

bool ReadTail(const EntryLineSource& lines, Tail& t) {
  EntryLinePlaces places;
  return lines.Each([&](size_t k, std::string_view line) {
    const bool blank = IsBlankLine(line);
    if (k >= 3 && !blank) t.lastShown = k;
    switch (places.Next(line)) {
      case EntryLinePlaces::Place::kHead:
      case EntryLinePlaces::Place::kContinuation:
        t.head.emplace_back(line);
        return;
      case EntryLinePlaces::Place::kGap:
        return;
      case EntryLinePlaces::Place::kDescription:
        break;
    }
    if (blank) return;
    if (t.descriptionFirst == 0) t.descriptionFirst = k;
    if (t.descriptionLast != 0) t.descriptionQuoted = true;  // a line end joins two
    t.descriptionLast = k;
    const std::string_view text = DescriptionText(line);
    if (text.find_first_of(",\"") != std::string_view::npos) t.descriptionQuoted = true;
    if (text.find('\r') != std::string_view::npos) t.descriptionHasCr = true;
  });
}

// `text` appended to `out` with each `quote` in it written twice.
void AppendDoubling(std::string_view text, char quote, std::string& out) {
  for (size_t at = 0;;) {
    const size_t q = text.find(quote, at);
    if (q == std::string_view::npos) {
      out.append(text.substr(at));
      return;
    }
    out.append(text.substr(at, q - at + 1));
    out += quote;
    at = q + 1;
  }
}

}  // namespace

SpilledLines::~SpilledLines() {
  if (file_ != nullptr) std::fclose(file_);
}

void SpilledLines::Add(int64_t entryOffset, std::string_view line) {
  if (entryOffset != entry_) {
    entry_ = entryOffset;
    lines_ = 0;
    bytes_ = 0;
    failure_.clear();
    if (file_ != nullptr && std::fseek(file_, 0, SEEK_SET) != 0) {
      failure_ = std::strerror(errno);
    }
  }
  if (!failure_.empty()) return;
  if (file_ == nullptr) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/librix-query-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
      failure_ = std::string("cannot make a temporary file: ") + std::strerror(errno);
      return;
    }
    ::unlink(pattern.c_str());
    file_ = ::fdopen(fd, "w+");
    if (file_ == nullptr) {
      failure_ = std::strerror(errno);
      ::close(fd);
      return;
    }
  }
  // No line holds a line end: each is ended by one here.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
      std::fputc('\n', file_) == EOF) {
    failure_ = std::string("cannot write a temporary file: ") + std::strerror(errno);
    return;
  }
  ++lines_;
  bytes_ += static_cast<int64_t>(line.size()) + 1;
}

bool SpilledLines::Each(const std::function<void(std::string_view line)>& take) {
  if (lines() == 0) return true;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) {
    failure_ = std::string("cannot read a temporary file back: ") + std::strerror(errno);
    return false;
  }
  std::string line;
  char buffer[64 * 1024];
  int64_t left = bytes_;
  while (left > 0) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(left, sizeof buffer));
    const size_t got = std::fread(buffer, 1, want, file_);
    if (got == 0) {
      failure_ = "cannot read a temporary file back";
      return false;
    }
    left -= static_cast<int64_t>(got);
    std::string_view chunk(buffer, got);
    for (size_t end; (end = chunk.find('\n')) != std::string_view::npos;) {
      if (line.empty()) {
        take(chunk.substr(0, end));
      } else {
        line.append(chunk.substr(0, end));
        take(line);
        line.clear();
      }
      chunk.remove_prefix(end + 1);
    }
    line.append(chunk);
  }
  // The next line added goes after the last one.
  return std::fseek(file_, 0, SEEK_END) == 0;
}

bool EntryLineSource::Each(const std::function<void(size_t k, std::string_view line)>& take) const {
  size_t k = 0;
  for (const std::string& line : held) take(++k, line);
  return spilled.Each([&](std::string_view line) { take(++k, line); });
}

bool WriteLongEntry(const QueryOptions& options, const CatalogRecord& record,
                    const EntryLineSource& lines, std::string_view shown, int64_t number,
                    int64_t offset, TextEncoding encoding, QueryOutput& out, int64_t& heldAtLimit) {
  Tail t;
  if (!ReadTail(lines, t)) return false;
  const bool hasDescription = t.descriptionFirst != 0;
  // The fields of every line but the description's, which the head holds.
  const auto headFields = [&] {
    EntryFields f = ExtractFields(record, t.head, shown);
    f.entry = number;
    f.offset = offset;
    return f;
  };
  // Writes the description lines, each given its text and whether it is the first.
  const auto eachDescriptionLine = [&](const std::function<void(std::string_view, bool)>& put) {
    return lines.Each([&](size_t k, std::string_view line) {
      if (k >= t.descriptionFirst && k <= t.descriptionLast) {
        put(DescriptionText(line), k == t.descriptionFirst);
      }
    });
  };
  // The entry with all its lines in memory, written by the formatters: for a
  // layout that does not end in the description.
  const auto whole = [&]() {
    std::vector<std::string> all;
    const bool ok = lines.Each([&](size_t, std::string_view line) { all.emplace_back(line); });
    EntryFields f = ExtractFields(record, all, shown);
    f.entry = number;
    f.offset = offset;
    out.Write(FormattedEntry(options, f, record, all, encoding, heldAtLimit));
    return ok;
  };
  const bool row = options.format != QueryFormat::kCat &&
                   (options.format != QueryFormat::kText || options.fieldsGiven);
  if (row && std::find(options.fields.begin(), options.fields.end(), Column::kDescription) ==
                 options.fields.end()) {
    // A row without the description needs none of the lines after the head.
    int64_t ignored = 0;
    out.Write(FormattedEntry(options, headFields(), record, t.head, encoding, ignored));
    return true;
  }
  // The row before and after the description's text, wherever its column
  // stands: two probe descriptions must each lie at one and the same place
  // between them (one probe alone could not tell where a run of its letter
  // begins).
  const auto rowAround = [&](std::string& before, std::string& after) {
    EntryFields f = headFields();
    f.description.clear();
    int64_t ignored = 0;
    const std::string bare = FormattedEntry(options, f, record, t.head, encoding, ignored);
    size_t low = 0;
    size_t high = bare.size();
    for (const char* probe : {"X", "Q"}) {
      f.description = probe;
      const std::string with = FormattedEntry(options, f, record, t.head, encoding, ignored);
      if (with.size() != bare.size() + 1) return false;
      // The probe may stand at p where bare[0, p) begins `with` and
      // bare[p, end) ends it.
      const size_t prefix = static_cast<size_t>(
          std::mismatch(bare.begin(), bare.end(), with.begin()).first - bare.begin());
      const size_t suffix = static_cast<size_t>(
          std::mismatch(bare.rbegin(), bare.rend(), with.rbegin()).first - bare.rbegin());
      low = std::max(low, bare.size() - std::min(suffix, bare.size()));
      high = std::min(high, prefix);
    }
    if (low != high) return false;
    before = bare.substr(0, low);
    after = bare.substr(low);
    return true;
  };
  std::string piece;
  std::string converted;
  std::string start;
  std::string end;
  switch (options.format) {
    case QueryFormat::kText: {
      if (options.fieldsGiven) {
        // Tab-separated values, the description's lines joined by blanks.
        if (!rowAround(start, end)) return whole();
        out.Write(start);
        const bool ok = eachDescriptionLine([&](std::string_view text, bool first) {
          piece.clear();
          if (!first) piece += ' ';
          AppendCatalogText(text, encoding, piece);
          out.Write(piece);
        });
        out.Write(end);
        return ok;
      }
      // The two decorated lines, then every line from the third on to the
      // last one that is not blank, each after -n's prefix.
      const std::string prefix = TextPrefix(options, number, offset);
      std::vector<std::string> two(t.head.begin(),
                                   t.head.begin() + std::min<size_t>(2, t.head.size()));
      start = TextEntry(record, two, encoding, prefix);
      // Only an entry whose lines from the third on are written one a line
      // can be written so.
      two.resize(2);
      two.emplace_back("X");
      if (TextEntry(record, two, encoding, prefix) != start + prefix + "X\n") return whole();
      out.Write(start);
      return lines.Each([&](size_t k, std::string_view line) {
        if (k < 3 || k > t.lastShown) return;
        piece = prefix;
        AppendCatalogText(TrimRight(line), encoding, piece);
        piece += '\n';
        out.Write(piece);
      });
    }
    case QueryFormat::kCsv: {
      if (!rowAround(start, end)) return whole();
      const bool quoted =
          t.descriptionQuoted || (encoding == TextEncoding::kRaw && t.descriptionHasCr);
      out.Write(start);
      if (quoted) out.Write("\"");
      const bool ok = eachDescriptionLine([&](std::string_view text, bool first) {
        piece.clear();
        if (!first) piece += '\n';
        converted.clear();
        AppendCatalogText(text, encoding, converted);
        AppendDoubling(converted, '"', piece);
        out.Write(piece);
      });
      if (quoted) out.Write("\"");
      out.Write(end);
      return ok;
    }
    case QueryFormat::kJson: {
      if (!rowAround(start, end)) return whole();
      out.Write(start);
      const bool ok = eachDescriptionLine([&](std::string_view text, bool first) {
        piece.clear();
        if (!first) piece += "\\n";
        AppendJsonCatalogText(text, piece);
        out.Write(piece);
      });
      out.Write(end);
      return ok;
    }
    case QueryFormat::kSql: {
      if (!rowAround(start, end)) return whole();
      out.Write(start);
      const bool ok = eachDescriptionLine([&](std::string_view text, bool first) {
        piece.clear();
        if (!first) piece += '\n';
        converted.clear();
        AppendCatalogText(text, TextEncoding::kUtf8, converted);
        AppendDoubling(converted, '\'', piece);
        out.Write(piece);
      });
      out.Write(end);
      return ok;
    }
    case QueryFormat::kCat: {
      int64_t held = 0;
      start = CatEntry(record, t.head, encoding, held);
      // Only a layout that ends in the description's lines can take them so.
      std::vector<std::string> probe = t.head;
      probe.resize(std::max<size_t>(probe.size(), layout::kKeywordLine));
      probe.insert(probe.end(), {"", "  X"});
      int64_t ignored = 0;
      if (CatEntry(record, probe, encoding, ignored) != start + "\r\n  X\r\n") return whole();
      heldAtLimit += held;
      out.Write(start);
      if (!hasDescription) return true;
      out.Write("\r\n");
      return eachDescriptionLine([&](std::string_view text, bool) {
        piece.clear();
        if (!text.empty()) {
          piece.assign(layout::kDescriptionIndent, ' ');
          AppendCatalogText(text, encoding, piece);
        }
        piece += "\r\n";
        out.Write(piece);
      });
    }
  }
  return true;
}

}  // namespace librix
