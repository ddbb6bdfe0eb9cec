/*
 * Stamps labels, the catalog's name and two figures over fixed columns of an entry's first two
 * slots, and predicts which search texts could match there. An entry's average is computed from
 * its weeks and then limited and written by the decoration, so that order matters. The prediction
 * repeats the labels and columns of the writing, so a change to one must be made in the other.
 */
#include "catalog/decoration.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>

#include "catalog/dates.h"
#include "catalog/numbers.h"
#include "catalog/text_rule.h"

namespace librix {
namespace {

using layout::Span;

// Overwrites in place, so the slot keeps its length; a text shorter than the span leaves the
// line's old bytes after it. The slot must reach the end of the span.
void Put(std::string& slot, Span span, std::string_view text) {
  std::memcpy(slot.data() + span.at(), text.data(), std::min(text.size(), span.width));
}

void PutFigure(std::string& slot, int32_t value) {
  WeeksTextInto(std::span<char>(slot.data() + layout::kFigure.at(), layout::kFigure.width), value);
}

}  // namespace

void DecorateEntry(std::string_view catalogBase, CatalogRecord& record) {
  record.weeksOld = std::min<int16_t>(record.weeksOld, static_cast<int16_t>(kShownLimit));
  // An average of 40000 becomes 32767 and shows as "2767", its last four digits.
  record.avgPerWeek = std::min(record.avgPerWeek, kShownLimit);
  std::string& header = record.Slot(layout::kHeaderLine);
  Put(header, layout::kLibLabel, "Lib:");
  Put(header, layout::kCatalogName, catalogBase);
  Put(header, layout::kAverageLabel, "Avg/Wk:");
  PutFigure(header, record.avgPerWeek);
  std::string& fileLine = record.Slot(layout::kFileLine);
  Put(fileLine, layout::kWeeksLabel, "Wks:");
  PutFigure(fileLine, record.weeksOld);
}

bool DecorationCanHold(std::string_view text, int slot, std::string_view catalogBase, bool folded) {
  // What each column of the slot can hold after the decoration (1-based):
  // the line's own bytes (anything), a fixed byte, or a figure's byte
  // (digits, and FormatNumber's blank, sign and overflow mark).
  enum Kind : uint8_t { kLine, kFixed, kFigure };
  std::array<Kind, kSlotWidth + 1> kinds{};
  std::array<char, kSlotWidth + 1> bytes{};
  auto fixed = [&](Span span, std::string_view written) {
    for (size_t i = 0; i < written.size() && i < span.width; ++i) {
      kinds[span.first + i] = kFixed;
      bytes[span.first + i] = written[i];
    }
  };
  if (slot == layout::kHeaderLine) {
    fixed(layout::kLibLabel, "Lib:");
    fixed(layout::kCatalogName, catalogBase);
    fixed(layout::kAverageLabel, "Avg/Wk:");
  } else {
    fixed(layout::kWeeksLabel, "Wks:");
  }
  for (size_t col = layout::kFigure.first; col < layout::kFigure.after(); ++col) {
    kinds[col] = kFigure;
  }
  const size_t n = text.size();
  // Tries each start at which the whole text fits in the slot; an empty or longer text gives
  // false.
  for (size_t first = 1; n != 0 && first + n - 1 <= kSlotWidth; ++first) {
    bool decorated = false;
    bool fits = true;
    for (size_t i = 0; i < n && fits; ++i) {
      const size_t col = first + i;
      const char c = text[i];
      if (kinds[col] == kLine) continue;
      decorated = true;
      // Folding leaves a figure's bytes as they are.
      const char written =
          folded ? static_cast<char>(FoldCase(static_cast<uint8_t>(bytes[col]))) : bytes[col];
      // Figures are judged byte by byte, so true means only "possible". In slot 2, "s: 12" fits
      // from column 67: "s:" ends the label, " 12" can be figure bytes.
      fits = kinds[col] == kFixed ? c == written
                                  : (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '%';
    }
    if (decorated && fits) return true;
  }
  return false;
}

// Needs weeksOld set first: 3909 downloads over 10 weeks give 391.
void ComputeAverage(CatalogRecord& record) {
  const int32_t count = ReadNumber(layout::kCount.Of(record.Slot(layout::kFileLine)));
  record.avgPerWeek = AveragePerWeek(count, record.weeksOld);
}

}  // namespace librix
