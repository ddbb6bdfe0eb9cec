#include "catalog/decoration.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

constexpr size_t kNameWidth = 8;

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

void ComputeAverage(CatalogRecord& record) {
  const int32_t count = ReadNumber(std::string_view(record.Slot(2)).substr(37, 5));
  record.avgPerWeek = AveragePerWeek(count, record.weeksOld);
}

}  // namespace librix
