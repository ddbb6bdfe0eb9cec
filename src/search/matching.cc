#include "search/matching.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

bool Occurs(std::string_view text, std::string_view in) { return TextOccurs(text, in); }

// Columns col..col+len-1 (1-based) of a slot.
std::string_view Columns(const std::string& slot, size_t col, size_t len) {
  return std::string_view(slot).substr(col - 1, len);
}

}  // namespace

bool TextOccurs(std::string_view text, std::string_view in) {
  const size_t n = text.size();
  if (n == 0) return true;
  if (n > in.size()) return false;
  if (n == 1) return std::memchr(in.data(), text[0], in.size()) != nullptr;
  // Keywords are full of the letters a search text starts with: positions
  // whose first and last bytes both fit are found 16 at a time, and only
  // they are compared.
  const char first = text[0];
  const char last = text[n - 1];
  const size_t lastStart = in.size() - n;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i firsts = _mm_set1_epi8(first);
  const __m128i lasts = _mm_set1_epi8(last);
  auto found16 = [&](size_t from) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + from + n - 1));
    unsigned hits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, firsts), _mm_cmpeq_epi8(b, lasts))));
    while (hits != 0) {
      const size_t at = from + static_cast<size_t>(__builtin_ctz(hits));
      if (std::memcmp(in.data() + at + 1, text.data() + 1, n - 2) == 0) return true;
      hits &= hits - 1;
    }
    return false;
  };
  if (lastStart >= 15) {
    for (; i + 15 <= lastStart; i += 16) {
      if (found16(i)) return true;
    }
    // The last few starting places in one more block, overlapping the one before.
    return i <= lastStart && found16(lastStart - 15);
  }
#endif
  for (; i <= lastStart; ++i) {
    if (in[i] == first && in[i + n - 1] == last &&
        std::memcmp(in.data() + i + 1, text.data() + 1, n - 2) == 0) {
      return true;
    }
  }
  return false;
}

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
