/*
 * Writes the labels and figures of a search result into slots 1 and 2 of an entry, and predicts
 * which texts those writes could create. ComputeAverage has to come before DecorateEntry, which
 * shows whatever avgPerWeek holds. DecorationCanHold mirrors the columns DecorateEntry writes
 * without needing an entry, so a column changed in one must change in the other.
 */
#include "catalog/decoration.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

constexpr size_t kNameWidth = 8;

// `col` is 1-based and at least 1. The text is cut at the end of the slot and overwrites bytes in
// place, so the slot keeps its length.
void Put(std::string& slot, size_t col, std::string_view text) {
  std::memcpy(slot.data() + col - 1, text.data(), std::min(text.size(), kSlotWidth - (col - 1)));
}

void PutFigure(std::string& slot, size_t col, int32_t value) {
  WeeksTextInto(std::span<char>(slot.data() + col - 1, 4), value);
}

}  // namespace

void DecorateEntry(std::string_view catalogBase, CatalogRecord& record) {
  record.weeksOld = std::min<int16_t>(record.weeksOld, static_cast<int16_t>(kShownLimit));
  record.avgPerWeek = std::min(record.avgPerWeek, kShownLimit);
  std::string& header = record.Slot(1);
  Put(header, 17, "Lib:");
  // Columns 28 to 35 are the name's field; a longer name is cut to it.
  Put(header, 28, catalogBase.substr(0, kNameWidth));
  Put(header, 62, "Avg/Wk:");
  PutFigure(header, 69, record.avgPerWeek);
  std::string& fileLine = record.Slot(2);
  Put(fileLine, 65, "Wks:");
  PutFigure(fileLine, 69, record.weeksOld);
}

bool DecorationCanHold(std::string_view text, int slot, std::string_view catalogBase) {
  // What each column of the slot can hold after the decoration (1-based):
  // the line's own bytes (anything), a fixed byte, or a figure's byte
  // (digits, and FormatNumber's blank, sign and overflow mark).
  enum Kind : uint8_t { kLine, kFixed, kFigure };
  std::array<Kind, kSlotWidth + 1> kinds{};
  std::array<char, kSlotWidth + 1> bytes{};
  // A short base name fixes just the columns it fills, as Put does: "GAMES" takes 28 to 32, and 33
  // to 35 stay kLine.
  auto fixed = [&](size_t col, std::string_view written) {
    for (size_t i = 0; i < written.size() && col + i <= kSlotWidth; ++i) {
      kinds[col + i] = kFixed;
      bytes[col + i] = written[i];
    }
  };
  if (slot == 1) {
    fixed(17, "Lib:");
    fixed(28, catalogBase.substr(0, kNameWidth));
    fixed(62, "Avg/Wk:");
  } else {
    fixed(65, "Wks:");
  }
  for (size_t col = 69; col <= 72; ++col) kinds[col] = kFigure;
  const size_t n = text.size();
  // Tries each start where the whole text fits; an empty text, or one longer than the slot, gives
  // false.
  for (size_t first = 1; n != 0 && first + n - 1 <= kSlotWidth; ++first) {
    bool decorated = false;
    bool fits = true;
    for (size_t i = 0; i < n && fits; ++i) {
      const size_t col = first + i;
      const char c = text[i];
      if (kinds[col] == kLine) continue;
      decorated = true;
      fits = kinds[col] == kFixed ? c == bytes[col]
                                  : (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '%';
    }
    // In slot 2, "s: 12" fits from column 67: "s:" ends the label, and the blank and digits are
    // possible figure bytes.
    if (decorated && fits) return true;
  }
  return false;
}

void ComputeAverage(CatalogRecord& record) {
  const int32_t count = ReadNumber(std::string_view(record.Slot(2)).substr(37, 5));
  record.avgPerWeek = AveragePerWeek(count, record.weeksOld);
}

}  // namespace librix
