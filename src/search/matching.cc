#include "search/matching.h"

#include <algorithm>
#include <string_view>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

bool Occurs(std::string_view text, std::string_view in) {
  return in.find(text) != std::string_view::npos;
}

// Columns col..col+len-1 (1-based) of a slot.
std::string_view Columns(const std::string& slot, size_t col, size_t len) {
  return std::string_view(slot).substr(col - 1, len);
}

}  // namespace

bool MatchesWithoutDecoration(int16_t searchField) {
  return searchField == field::kViewAll || searchField == field::kKeyword ||
         searchField == field::kLibrary;
}

bool EntryMatches(const SearchSpec& spec, const CatalogRecord& record) {
  const std::string_view text = spec.SearchText;
  switch (spec.SearchField) {
    case field::kViewAll:
      return true;
    case field::kKeyword:
      return Occurs(text, record.Slot(5));
    case field::kFileName:
      return Occurs(text, record.Slot(2));
    case field::kUserId:
      return Occurs(text, record.Slot(1));
    case field::kLibrary:
      return Occurs(text, Columns(record.Slot(1), 21, 3));
    default:
      break;
  }
  const int32_t threshold = ReadNumber(text);
  // The 16-bit threshold of the average and weeks: numbers beyond either
  // end of 16 bits are held at that end, so the comparisons stay signed.
  const int32_t threshold16 = std::clamp<int32_t>(threshold, -32768, kShownLimit);
  const std::string& fileLine = record.Slot(2);
  const int32_t weeks = std::min(ReadNumber(Columns(fileLine, 69, 4)), kShownLimit);
  const int32_t count = ReadNumber(Columns(fileLine, 38, 5));
  const int32_t size = ReadNumber(Columns(fileLine, 23, 7));
  const int32_t average = std::min(AveragePerWeek(count, weeks), kShownLimit);
  switch (spec.SearchField) {
    case field::kAvgAtMost:
      return average <= threshold16;
    case field::kAvgAtLeast:
      return average >= threshold16;
    case field::kCountAtMost:
      return count <= threshold;
    case field::kCountAtLeast:
      return count >= threshold;
    case field::kWeeksAtMost:
      return weeks <= threshold16;
    case field::kWeeksAtLeast:
      return weeks >= threshold16;
    case field::kSizeAtMost:
      return size <= threshold;
    case field::kSizeAtLeast:
      return size >= threshold;
    default:
      return false;
  }
}

}  // namespace librix
