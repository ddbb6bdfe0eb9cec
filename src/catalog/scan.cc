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
  skipUntilSlot = 0;
  referenceDay = catalogDay;
  slotsTouched_ = kEntrySlots;
  librix::ClearSlots(record);
  slotsTouched_ = 0;
  headerLength_ = kSlotWidth;
  ShowScanLabels(screen, attr);
}

void CatalogScan::ParseLibrary() {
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
  // The last two characters of the number in 4 columns: its last two
  // digits, or its one digit behind the sign's column.
  const int32_t number = record.libraryNumber;
  const uint32_t magnitude = static_cast<uint32_t>(number < 0 ? -number : number);
  const char lastTwo[2] = {
      magnitude >= 10 ? static_cast<char>('0' + magnitude / 10 % 10) : (number < 0 ? '-' : ' '),
      static_cast<char>('0' + magnitude % 10)};
  record.libraryText.assign(lastTwo, 2);
  screen.PrintAt(record.libraryText, 2, 9, attr.BrightAttr);
}

void CatalogScan::ParseDate() {
  record.dateText.assign(record.Slot(2), kDateColumn - 1, kDateWidth);
  record.weeksOld = EntryWeeks(record.dateText, referenceDay);
}

void ClearSlots(CatalogRecord& record) {
  for (std::string& text : record.lines) std::memset(text.data(), ' ', kSlotWidth);
}

void CatalogScan::ClearSlots() {
  // Lines reach slot 1 up to the highest slot stored; the decoration writes
  // slots 1 and 2. Every other slot is still blank.
  const int last = std::max(slotsTouched_, 2);
  for (int k = 1; k <= last; ++k) {
    if (k <= 2 || ((storedSlots >> k) & 1u)) std::memset(record.Slot(k).data(), ' ', kSlotWidth);
  }
  slotsTouched_ = 0;
  headerLength_ = kSlotWidth;
}

}  // namespace librix
