// What the readers of the older captures (catalog/capture_cursor.h) promise,
// checked over any bytes against a model cut from the file's own lines
// (catalog_lines.h): the entries begin at the entry lines (a line at column 1
// with the date and "Accesses:" in the layout's columns) and nowhere else,
// the first within 51 lines or the file is refused; an entry's uploader is
// the "[ppn]" line that is the last line at column 1 before it (1990); its
// name, date, size and count are its entry line's; every other line at
// column 1 after the first entry is a note, a "[ppn]" line too unless an
// entry line is the next line at column 1; the offsets and lengths are the
// lines' bytes. And the entries are laid out as a catalog's: written one
// after the other (a blank line between them) they are a catalog that
// librix's own pass accepts, with the same entries in the same slots.
//
// The input: a byte choosing the buffer and whether the entries' text is
// limited, then the file.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/capture_cursor.h"
#include "catalog/line_cursor.h"
#include "catalog_lines.h"
#include "check.h"
#include "scratch.h"

namespace librix::fuzz {

constexpr std::array<size_t, 4> kCaptureBuffers = {7, 81, 4095, LineReader::kBufferBytes};

struct ModelCaptureEntry {
  std::string user;
  std::string_view entryLine;
  int64_t offset = 0;
  int64_t length = 0;
};

LIBRIX_FUZZ_CHECKER inline bool ModelIsEntryLine(std::string_view line,
                                                 const layout::CaptureColumns& c) {
  if (line.size() < c.accesses.after() - 1 || line[0] == ' ' || line[0] == '[') return false;
  const std::string_view d = line.substr(c.date.at(), c.date.width);
  const auto digit = [](char x) { return x >= '0' && x <= '9'; };
  const auto letter = [](char x) { return (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z'); };
  return (digit(d[0]) || d[0] == ' ') && digit(d[1]) && d[2] == '-' && letter(d[3]) &&
         letter(d[4]) && letter(d[5]) && d[6] == '-' && digit(d[7]) && digit(d[8]) &&
         line.substr(c.accesses.at(), c.accesses.width) == "Accesses:";
}

LIBRIX_FUZZ_CHECKER inline bool AtColumn1(const Line& line) {
  return !line.bytes.empty() && line.bytes[0] != ' ';
}

// The digits from `at` on, held far beyond any column.
LIBRIX_FUZZ_CHECKER inline int64_t ModelDigits(std::string_view line, size_t at) {
  int64_t n = 0;
  while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
    n = std::min<int64_t>(n * 10 + (line[at++] - '0'), int64_t{1} << 40);
  }
  return n;
}

LIBRIX_FUZZ_CHECKER inline void CheckCapture(const uint8_t* data, size_t size, CaptureLayout layout,
                                             const char* name) {
  if (size < 1) return;
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t buffer = std::max(kCaptureBuffers[data[0] & 3], file.size() / 32);
  const size_t keep = (data[0] & 4) != 0 ? 200 : 0;
  const layout::CaptureColumns& columns = ColumnsOf(layout);

  static std::vector<Line> lines;
  SplitLines(file, buffer, lines);
  static std::vector<ModelCaptureEntry> want;
  want.clear();
  int64_t notes = 0;
  int64_t pos = 0;
  size_t firstEntry = lines.size();
  int pendingPpn = -1;  // the "[ppn]" line waiting for its entry line
  int64_t ppnStart = 0;
  bool open = false;  // the last entry has not ended yet
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    const int64_t start = pos;
    pos += line.counted;
    if (firstEntry == lines.size() && i >= 51) break;
    if (!AtColumn1(line)) continue;
    if (open) want.back().length = start - want.back().offset;
    open = false;
    if (ModelIsEntryLine(line.bytes, columns)) {
      ModelCaptureEntry e;
      e.entryLine = line.bytes;
      e.offset = start;
      if (pendingPpn >= 0) {
        std::string_view id = lines[static_cast<size_t>(pendingPpn)].bytes.substr(1);
        id = id.substr(0, id.find(']'));
        const size_t first = id.find_first_not_of(' ');
        id = first == std::string_view::npos ? std::string_view{} : id.substr(first);
        e.user = std::string(id.substr(0, id.find_last_not_of(' ') + 1));
        e.offset = ppnStart;
      }
      pendingPpn = -1;
      if (firstEntry == lines.size()) firstEntry = i;
      want.push_back(e);
      open = true;
      continue;
    }
    if (pendingPpn >= 0 && firstEntry != lines.size()) ++notes;
    pendingPpn = -1;
    if (layout == CaptureLayout::k1990 && line.bytes[0] == '[') {
      pendingPpn = static_cast<int>(i);
      ppnStart = start;
    } else if (firstEntry != lines.size()) {
      ++notes;
    }
  }
  const bool accepted = firstEntry < lines.size() && firstEntry < 51;
  if (accepted) {
    if (pendingPpn >= 0) ++notes;
    if (open) want.back().length = pos - want.back().offset;
  }

  Scratch& scratch = Scratch::Get();
  scratch.Put(name, file);
  CursorOptions options;
  options.keepTextBytes = keep;
  CaptureCursor cursor(scratch.platform(), name, 0, layout, options, buffer);
  std::string written;
  size_t k = 0;
  CursorStep step;
  static std::vector<FinishedEntry> got;
  got.clear();
  while ((step = cursor.Next()) == CursorStep::kEntry) {
    Require(k < want.size(), "an entry where the model has none");
    const FinishedEntry& entry = cursor.entry();
    const EntryPieces& p = cursor.pieces();
    const ModelCaptureEntry& w = want[k];
    Require(entry.number == static_cast<int64_t>(k) + 1, "entry number");
    Require(entry.offset == w.offset, "entry offset");
    Require(p.user == w.user, "uploader");
    Require(p.date == w.entryLine.substr(columns.date.at(), columns.date.width), "date");
    Require(p.size == ModelDigits(w.entryLine, columns.sizeColumn - 1), "size");
    size_t at = columns.accesses.after() - 1;
    while (at < w.entryLine.size() && w.entryLine[at] == ' ') ++at;
    Require(p.count == ModelDigits(w.entryLine, at), "count");
    Require(p.library == 0, "library");
    Require(entry.record.dateText == p.date, "the date in its columns");
    // The laid-out lines: one header line, no line end inside any.
    Require(!entry.text.empty() && entry.text[0].starts_with('['), "the header line");
    Require(entry.text[0].substr(layout::kLibLabel.at(), 4) == "Lib:", "Lib: in its columns");
    for (size_t j = 0; j < entry.text.size(); ++j) {
      const std::string& line = entry.text[j];
      Require(j == 0 || !line.starts_with('['), "a second header line");
      Require(line.find_first_of("\r\n") == std::string::npos, "a line end inside a line");
      const std::string& slot =
          entry.record.Slot(std::min<int>(static_cast<int>(j) + 1, kEntrySlots));
      if (j + 1 < size_t{kEntrySlots} || j + 1 == entry.text.size()) {
        Require(slot.compare(0, std::min(line.size(), size_t{kSlotWidth}), line, 0,
                             size_t{kSlotWidth}) == 0,
                "the line in its slot");
      }
    }
    if (k > 0) written += "\r\n";
    for (const std::string& line : entry.text) written += line + "\r\n";
    got.push_back(entry);
    ++k;
  }
  if (!accepted) {
    Require(step == CursorStep::kStopped && k == 0,
            "a file without an early entry line is refused");
    Require(cursor.verdict() == (lines.empty()        ? FormatVerdict::kEmpty
                                 : lines.size() >= 51 ? FormatVerdict::kNoHeaderInFirstLines
                                                      : FormatVerdict::kNoHeaderLine),
            "the verdict");
    return;
  }
  Require(step == CursorStep::kEnd, "the end");
  Require(k == want.size(), "every entry");
  Require(cursor.notes() == notes, "the notes");
  for (size_t j = 0; j < want.size(); ++j) {
    Require(got[j].length == want[j].length, "entry length");
  }

  // Read back as a catalog: the same entries, slot for slot.
  scratch.Put("BACK.CAT", written);
  LineCursor back(scratch.platform(), "BACK.CAT", 0);
  size_t n = 0;
  while ((step = back.Next()) == CursorStep::kEntry) {
    Require(n < got.size(), "an entry more read back");
    const CatalogRecord& a = back.entry().record;
    const CatalogRecord& b = got[n].record;
    // The blank line between entries lands in the slot after each entry's last line.
    for (size_t s = 1; s <= std::min<size_t>(got[n].text.size(), kEntrySlots - 1); ++s) {
      Require(a.Slot(static_cast<int>(s)) == b.Slot(static_cast<int>(s)), "a slot read back");
    }
    Require(a.libraryNumber == b.libraryNumber && a.dateText == b.dateText, "header read back");
    ++n;
  }
  Require(step == CursorStep::kEnd && n == got.size(), "the catalog read back");
}

}  // namespace librix::fuzz
