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

void CatalogScan::Start(int32_t catalogDay) {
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
  std::array<char, 8> count;
  FormatNumberInto(count, lineCount);
  screen.PrintAt(std::string_view(count.data(), count.size()), 1, 72, attr.BrightAttr);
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
  std::array<char, 5> number;
  FormatNumberInto(number, entryNumber);
  screen.PrintAt(std::string_view(number.data(), number.size()), 1, 6, attr.BrightAttr);
  // Slot texts keep their length, so storing a line allocates nothing.
  std::string& target = record.Slot(slot);
  const size_t n = std::min<size_t>(line.size(), kSlotWidth);
  std::memcpy(target.data(), line.data(), n);
  std::memset(target.data() + n, ' ', kSlotWidth - n);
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
      static_cast<uint16_t>(ReadNumber(std::string_view(header).substr(kLibraryColumn - 1))));
  std::array<char, 4> library;
  FormatNumberInto(library, record.libraryNumber);
  record.libraryText.assign(library.data() + 2, 2);
  screen.PrintAt(record.libraryText, 2, 9, attr.BrightAttr);
  record.dateText.assign(record.Slot(2), kDateColumn - 1, kDateWidth);
  record.weeksOld = EntryWeeks(record.dateText, referenceDay);
}

void CatalogScan::ClearSlots() {
  for (std::string& text : record.lines) std::memset(text.data(), ' ', kSlotWidth);
}

}  // namespace librix
