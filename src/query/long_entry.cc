#include "query/long_entry.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "catalog/entry_layout.h"
#include "platform/cp437.h"
#include "query/entry_fields.h"

namespace librix {
namespace {

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(' ') == line.npos; }

// A keyword continuation line, as KeywordContinuations tells one.
bool IsContinuation(std::string_view line) {
  return !IsBlankLine(line) && line.size() > layout::kContinuationIndent &&
         line.find_first_not_of(' ') >= layout::kContinuationIndent;
}

// What the lines after an entry's keyword line hold: its continuation lines
// (kept), and where its description runs.
struct Tail {
  std::vector<std::string> head;  // lines 1 to the last continuation line
  size_t descriptionFirst = 0;    // its first and last lines; 0: no description
  size_t descriptionLast = 0;
  size_t lastShown = 0;            // the last line from the third on that is not blank; 0: none
  bool descriptionQuoted = false;  // as a CSV field: it holds a comma, a quote or a line end
};

bool ReadTail(const EntryLineSource& lines, Tail& t) {
  bool continuing = true;
  return lines.Each([&](size_t k, std::string_view line) {
    const bool blank = IsBlankLine(line);
    if (k >= 3 && !blank) t.lastShown = k;
    if (k < static_cast<size_t>(layout::kFirstContinuationLine)) {
      t.head.emplace_back(line);
      return;
    }
    if (continuing && IsContinuation(line)) {
      t.head.emplace_back(line);
      return;
    }
    continuing = false;
    if (blank) return;
    if (t.descriptionFirst == 0) t.descriptionFirst = k;
    if (t.descriptionLast != 0) t.descriptionQuoted = true;  // a line end joins two
    t.descriptionLast = k;
    if (DescriptionText(line).find_first_of(",\"") != std::string_view::npos) {
      t.descriptionQuoted = true;
    }
  });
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

std::vector<std::string> WithSpilledLines(const std::vector<std::string>& held,
                                          SpilledLines& spilled) {
  std::vector<std::string> lines = held;
  spilled.Each([&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

bool WriteLongEntry(QueryFormat format, const CatalogRecord& record, const EntryLineSource& lines,
                    std::string_view shown, TextEncoding encoding, QueryOutput& out,
                    int64_t& heldAtLimit) {
  Tail t;
  if (!ReadTail(lines, t)) return false;
  const bool hasDescription = t.descriptionFirst != 0;
  // Writes the description lines, each given its text and whether it is the first.
  const auto eachDescriptionLine = [&](const std::function<void(std::string_view, bool)>& put) {
    return lines.Each([&](size_t k, std::string_view line) {
      if (k >= t.descriptionFirst && k <= t.descriptionLast) {
        put(DescriptionText(line), k == t.descriptionFirst);
      }
    });
  };
  // The entry with all its lines in memory, written by the formatters: for a
  // row whose last field is not the description.
  const auto whole = [&]() {
    std::vector<std::string> all;
    const bool ok = lines.Each([&](size_t, std::string_view line) { all.emplace_back(line); });
    switch (format) {
      case QueryFormat::kText:
        out.Write(TextEntry(record, all, encoding));
        break;
      case QueryFormat::kCsv:
        out.Write(CsvRow(ExtractFields(record, all, shown), encoding));
        break;
      case QueryFormat::kJson:
        out.Write(JsonLine(ExtractFields(record, all, shown)));
        break;
      case QueryFormat::kCat:
        out.Write(CatEntry(record, all, encoding, heldAtLimit));
        break;
    }
    return ok;
  };
  std::string piece;
  switch (format) {
    case QueryFormat::kText: {
      // The two decorated lines, then every line from the third on to the
      // last one that is not blank.
      std::vector<std::string> two(t.head.begin(),
                                   t.head.begin() + std::min<size_t>(2, t.head.size()));
      const std::string start = TextEntry(record, two, encoding);
      // Only an entry whose lines from the third on are written one a line
      // can be written so.
      two.resize(2);
      two.emplace_back("X");
      if (TextEntry(record, two, encoding) != start + "X\n") return whole();
      out.Write(start);
      return lines.Each([&](size_t k, std::string_view line) {
        if (k < 3 || k > t.lastShown) return;
        piece = CatalogText(TrimRight(line), encoding);
        piece += '\n';
        out.Write(piece);
      });
    }
    case QueryFormat::kCsv: {
      // The row up to the description, which is its last field.
      EntryFields f = ExtractFields(record, t.head, shown);
      std::string row = CsvRow(f, encoding);
      row.resize(row.size() - 2);  // its CR LF
      // Only a row whose last field is the description can take it so.
      f.description = "X";
      if (CsvRow(f, encoding) != row + "X\r\n") return whole();
      out.Write(row);
      if (t.descriptionQuoted) out.Write("\"");
      const bool ok = eachDescriptionLine([&](std::string_view text, bool first) {
        piece.clear();
        if (!first) piece += '\n';
        for (char c : CatalogText(text, encoding)) {
          if (c == '"') piece += '"';
          piece += c;
        }
        out.Write(piece);
      });
      out.Write(t.descriptionQuoted ? "\"\r\n" : "\r\n");
      return ok;
    }
    case QueryFormat::kJson: {
      // The object up to the description's text, which is its last member.
      EntryFields f = ExtractFields(record, t.head, shown);
      std::string line = JsonLine(f);
      line.resize(line.size() - 3);  // the empty text's closing quote, the brace, the line end
      f.description = "X";
      if (JsonLine(f) != line + "X\"}\n") return whole();
      out.Write(line);
      const bool ok = eachDescriptionLine([&](std::string_view text, bool first) {
        piece.clear();
        if (!first) piece += "\\n";
        AppendJsonCatalogText(text, piece);
        out.Write(piece);
      });
      out.Write("\"}\n");
      return ok;
    }
    case QueryFormat::kCat: {
      int64_t held = 0;
      const std::string start = CatEntry(record, t.head, encoding, held);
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
          piece += CatalogText(text, encoding);
        }
        piece += "\r\n";
        out.Write(piece);
      });
    }
  }
  return true;
}

}  // namespace librix
