#include "catalog/scan.h"

#include <algorithm>
#include <cstring>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

// Columns of the entry's header and file lines (1-based, inclusive).
constexpr size_t kLibraryColumn = 21;
constexpr size_t kDateColumn = 45;
constexpr size_t kDateWidth = 9;

// Column 21 to the end of the header line; the blanks that pad the slot
// beyond the line's own length change nothing in ReadNumber, so they are left out.
std::string_view LibraryColumns(const std::string& header, size_t length) {
  if (length < kLibraryColumn) return {};
  return std::string_view(header).substr(kLibraryColumn - 1, length - (kLibraryColumn - 1));
}

// 16 bytes at a time, then the rest.
void CopyBytes(char* to, const char* from, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) std::memcpy(to + i, from + i, 16);
  if (i + 8 <= n) {
    std::memcpy(to + i, from + i, 8);
    i += 8;
  }
  for (; i < n; ++i) to[i] = from[i];
}

}  // namespace

void ShowScanLabels(Screen& screen, const AttributeRoles& attr) {
  screen.PrintAt("Item", 1, 2, attr.NormalAttr);
  screen.PrintAt("Rec", 1, 69, attr.NormalAttr);
  screen.PrintAt("Lib:", 2, 2, attr.NormalAttr);
}

void ClearScanLabels(Screen& screen, const AttributeRoles& attr) {
  const std::string blanks(11, ' ');
  screen.PrintAt(blanks, 1, 1, attr.NormalAttr);
  screen.PrintAt(blanks, 1, 69, attr.NormalAttr);
  screen.PrintAt(blanks, 2, 1, attr.NormalAttr);
}

void CatalogScan::ShowCounters() {
  std::array<char, 8> count;
  FormatNumberInto(count, lineCount);
  screen.PrintAt(std::string_view(count.data(), count.size()), 1, 72, attr.BrightAttr);
  if (storedEntryNumber_ >= 0) {
    std::array<char, 5> number;
    FormatNumberInto(number, storedEntryNumber_);
    screen.PrintAt(std::string_view(number.data(), number.size()), 1, 6, attr.BrightAttr);
  }
}

void CatalogScan::Start(int32_t catalogDay) {
  storedEntryNumber_ = -1;
  lineCount = 0;
  bytePos = 0;
  entryNumber = 0;
  slot = 1;
  entryBytes = 0;
  firstHeaderPending = true;
  skipEntry = false;
  stopScan = false;
  referenceDay = catalogDay;
  ClearSlots();
  ShowScanLabels(screen, attr);
}

void CatalogScan::CountLine(std::string_view text, int lineEndBytes) {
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

void CatalogScan::StoreLine() {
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
  // Slot texts keep their length, so storing a line allocates nothing.
  std::string& target = record.Slot(slot);
  // Slots 1 to 13 are blank here (ClearSlots ends every entry); only slot 14
  // takes line after line. The compiler's inline string instructions for a
  // bounded variable size cost more than these copies.
  const size_t n = std::min<size_t>(line.size(), kSlotWidth);
  if (slot == kEntrySlots) std::memset(target.data(), ' ', kSlotWidth);
  CopyBytes(target.data(), line.data(), n);
  if (slot == 1) headerLength_ = n;
  if (++slot > kEntrySlots) slot = kEntrySlots;
}

void CatalogScan::ParseHeader() {
  ++entryNumber;
  if (firstHeaderPending) {
    if (line.find("Lib") != std::string_view::npos) {
      firstHeaderPending = false;
    } else {
      badFormat = true;
    }
    skipEntry = true;
    return;
  }
  const std::string& header = record.Slot(1);
  record.libraryNumber = static_cast<int16_t>(
      static_cast<uint16_t>(ReadNumber(LibraryColumns(header, headerLength_))));
  std::array<char, 4> library;
  FormatNumberInto(library, record.libraryNumber);
  record.libraryText.assign(library.data() + 2, 2);
  screen.PrintAt(record.libraryText, 2, 9, attr.BrightAttr);
  record.dateText.assign(record.Slot(2), kDateColumn - 1, kDateWidth);
  record.weeksOld = EntryWeeks(record.dateText, referenceDay);
}

void ClearSlots(CatalogRecord& record) {
  for (std::string& text : record.lines) std::memset(text.data(), ' ', kSlotWidth);
}

void CatalogScan::ClearSlots() {
  librix::ClearSlots(record);
  headerLength_ = kSlotWidth;
}

}  // namespace librix
