// One pass over a catalog: the per-line bookkeeping that every pass shares
// (the index build and the sequential search), the building of one entry
// into a CatalogRecord and the parsing of its header.
//
// Entry layout, by line of the entry (the header line is line 1) and column:
//   line 1  col 1 "[", cols 1-13 user-ID field, cols 17-20 "Lib:",
//           col 21 on the library number
//   line 2  file name up to the first "/", then the transfer type;
//           cols 17-22 "Bytes:", 23-29 size, 30-37 ", Count:", 38-42 count,
//           43-44 ", ", 45-53 upload date "DD-Mon-YY"
//   line 3  blank
//   line 4  "  Title   : " and the title;  line 5 "  Keywords: " and keywords
//   line 6 on: keyword continuations (indented 12), a blank line, the
//           description (indented 2) and blank lines up to the next header.
// Lines before the first header line are a preamble. The first header line
// must come within the first 51 lines and contain "Lib".
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "catalog/catalog_record.h"
#include "catalog/line_reader.h"
#include "screen/screen.h"

namespace librix {

// A pass writes its counters on rows 1 and 2 while it runs.
void ShowScanLabels(Screen& screen, const AttributeRoles& attr);
void ClearScanLabels(Screen& screen, const AttributeRoles& attr);

// The state and steps of one pass. The counters that a 16-bit program kept
// in 16 bits are wider here, so a catalog of any size is counted right; where
// they are shown in a fixed width, the "%" of FormatNumber marks overflow.
struct CatalogScan {
  CatalogScan(Screen& s, const AttributeRoles& a) : screen(s), attr(a) {}

  Screen& screen;
  const AttributeRoles& attr;

  int64_t lineCount = 0;      // lines delivered so far
  int64_t bytePos = 0;        // byte offset of the next line
  int32_t lastLineBytes = 0;  // what the latest line counts in bytePos
  int64_t entryNumber = 0;    // header lines parsed (plus one for the final step)
  int slot = 1;               // the slot the next line goes to, 1 to 14
  int64_t entryBytes = 0;     // bytes of the current entry's lines
  bool firstHeaderPending = true;
  bool skipEntry = false;  // the header just parsed was the first: no entry before it
  bool badFormat = false;  // not a catalog; cleared by the format notice
  bool stopScan = false;
  // Set by an owner for lines that cannot matter to it: the lines are
  // counted without being stored until the next one would go to this slot;
  // kNextEntry, once the owner's test has rejected the entry, skips them up
  // to the next header. 0: none. Cleared at every header, after the owner's
  // end-of-entry step.
  int skipUntilSlot = 0;
  static constexpr int kNextEntry = kEntrySlots + 1;
  int32_t referenceDay = 0;  // the catalog's day number: ages are measured to it
  CatalogRecord record;

  // The line being handled, as CountLine left it; valid until the next line.
  std::string_view line;
  // The line the pass ended on (empty at the end of the file), kept for the
  // format notice after the reader has been closed.
  std::string currentLine;

  // Starting a pass: counters to zero, first-header test pending, labels shown.
  void Start(int32_t catalogDay);
  // Counts the line (`lineEndBytes` from the reader) and shows the count; a
  // line shorter than 3 characters gets 4 blanks appended.
  void CountLine(std::string_view text, int lineEndBytes);
  bool IsHeader() const { return !line.empty() && line[0] == '['; }
  // The format test on the preamble, then the line into the next slot.
  void StoreLine();
  // First step of every end-of-entry step: counts the entry, tests the first
  // header, and from the finished entry's slots takes the library, the date
  // and the age.
  void ParseHeader() {
    ParseLibrary();
    if (!skipEntry) ParseDate();
  }
  // ParseHeader in two halves, for an owner that needs the date and the age
  // only of some entries: the count, the first-header test and the library
  // (shown on row 2), then the date and the age.
  void ParseLibrary();
  void ParseDate();
  // The 14 slots to blanks (those that a line or the decoration can have
  // written since the last time).
  void ClearSlots();
  // The lines that the reader holds whole, up to the next header or to slot
  // skipUntilSlot, counted as CountLine and StoreLine count them, but not
  // stored.
  void SkipLines(LineReader& reader);

  // The slots StoreLine fills, one bit a slot (bit k for slot k); an owner
  // that reads only some of them leaves the others blank and saves the copies.
  uint32_t storedSlots = kAllSlots;
  static constexpr uint32_t kAllSlots = ((uint32_t{1} << (kEntrySlots + 1)) - 1) & ~uint32_t{1};

  // The line count (row 1, column 72) and the number of the entry last
  // stored (row 1, column 6) as the steps would have left them. The steps
  // write them only every kCounterStride lines, since the grid reaches the
  // terminal at most every few milliseconds anyway; an owner calls this
  // before it shows anything or waits for a key, and RunScan at its end.
  void ShowCounters();
  static constexpr int64_t kCounterStride = 64;

 private:
  std::array<char, 8> padded_{};  // a short line with its 4 blanks
  size_t headerLength_ = kSlotWidth;  // slot 1's line length, at most 79
  int slotsTouched_ = kEntrySlots;    // the highest slot stored since ClearSlots
  int64_t storedEntryNumber_ = -1;  // entryNumber at the last StoreLine; -1: none yet
};

// CountLine and StoreLine run for every line of a pass: they are kept here,
// inline in the loop of RunScan.

namespace scan_detail {

// Fixed-size pieces, the last one overlapping the one before.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace scan_detail

inline void CatalogScan::CountLine(std::string_view text, int lineEndBytes) {
  ++lineCount;
  if ((lineCount & (kCounterStride - 1)) == 0) ShowCounters();
  lastLineBytes = static_cast<int32_t>(text.size()) + lineEndBytes;
  bytePos += lastLineBytes;
  if (text.size() < 3) {
    std::copy(text.begin(), text.end(), padded_.begin());
    std::fill_n(padded_.begin() + static_cast<ptrdiff_t>(text.size()), 4, ' ');
    text = std::string_view(padded_.data(), text.size() + 4);
  }
  line = text;
}

inline void CatalogScan::StoreLine() {
  if (badFormat) {
    stopScan = true;
    return;
  }
  if (entryNumber < 1 && lineCount > 50) {
    badFormat = true;
    stopScan = true;
    return;
  }
  entryBytes += lastLineBytes;
  storedEntryNumber_ = entryNumber;
  // The counters move first and the bytes last: a byte store could alter
  // any field for all the compiler knows, so it would reload them.
  const int k = slot;
  const std::string_view text = line;
  const size_t n = std::min<size_t>(text.size(), kSlotWidth);
  if (k == 1) headerLength_ = n;
  if (k > slotsTouched_) slotsTouched_ = k;
  slot = k < kEntrySlots ? k + 1 : kEntrySlots;
  if (((storedSlots >> k) & 1u) == 0) return;
  // Slot texts keep their length, so storing a line allocates nothing.
  // Slots 1 to 13 are blank here (ClearSlots ends every entry); only slot 14
  // takes line after line. The compiler's inline string instructions for a
  // bounded variable size cost more than these copies.
  char* target = record.Slot(k).data();
  if (k == kEntrySlots) std::memset(target, ' ', kSlotWidth);
  scan_detail::CopyBytes(target, text.data(), n);
}

inline void CatalogScan::SkipLines(LineReader& reader) {
  // The preamble is never skipped: its lines are counted for the format
  // test. After a header, StoreLine's bookkeeping of slot 1 has nothing to do.
  if (entryNumber < 1) return;
  std::string_view text;
  while (slot < skipUntilSlot && reader.TakeBufferedLineUnless('[', text)) {
    CountLine(text, reader.LineEndBytes());
    entryBytes += lastLineBytes;
    slot = slot < kEntrySlots ? slot + 1 : kEntrySlots;
  }
  if (slot >= skipUntilSlot) skipUntilSlot = 0;
}

// All 14 slots of a record to blanks, keeping their length.
void ClearSlots(CatalogRecord& record);

// Where a pass ended.
enum class ScanEnd { kEndOfFile, kStopScan, kOwner };

// Runs the scan steps over every line of `fileName` for an owner that
// provides
//   bool BeforeLine(CatalogScan&)  false ends the pass before the next read
//   void EndOfEntry(CatalogScan&)  at each header line: begins with
//                                  ParseHeader, ends with ClearSlots
//   bool AfterLine(CatalogScan&)   false ends the pass after a line's steps;
//                                  may set skipUntilSlot
// At the end of the file the owner runs its end-of-entry step once more
// itself (the scan's line is then empty). On every way out the reader is
// closed, the current line kept and stopScan cleared.
template <typename Owner>
ScanEnd RunScan(CatalogScan& scan, LineReader& reader, std::string_view fileName, Owner& owner) {
  ScanEnd end = ScanEnd::kEndOfFile;
  for (;;) {
    if (!owner.BeforeLine(scan)) {
      end = ScanEnd::kOwner;
      break;
    }
    int16_t endFlag = 0;
    const std::string_view text = reader.ReadLine(fileName, endFlag);
    if (endFlag != 0) {
      scan.line = {};
      break;
    }
    scan.CountLine(text, reader.LineEndBytes());
    if (scan.IsHeader()) {
      owner.EndOfEntry(scan);
      scan.skipUntilSlot = 0;
    }
    scan.StoreLine();
    if (scan.stopScan) {
      end = ScanEnd::kStopScan;
      break;
    }
    if (!owner.AfterLine(scan)) {
      end = ScanEnd::kOwner;
      break;
    }
    if (scan.skipUntilSlot != 0) scan.SkipLines(reader);
  }
  scan.ShowCounters();
  scan.currentLine.assign(scan.line);
  scan.line = scan.currentLine;
  reader.Close();
  scan.stopScan = false;
  return end;
}

}  // namespace librix
