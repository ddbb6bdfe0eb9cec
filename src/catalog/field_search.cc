#include "catalog/field_search.h"

#include <algorithm>
#include <cstring>

#include "catalog/cpu_features.h"
#include "catalog/pair_filter.h"
#include "catalog/text_finder.h"

namespace librix {
namespace {

#if defined(LIBRIX_X86_WIDE)
// The places of one field where both compared bytes fit, 32 at a time.
template <size_t Blocks>
__attribute__((target("avx2"))) inline __m256i WideCandidates(const char* field, size_t at1,
                                                              size_t at2,
                                                              const std::array<size_t, 4>& starts,
                                                              __m256i ones, __m256i twos) {
  __m256i any = _mm256_setzero_si256();
  for (size_t b = 0; b < Blocks; ++b) {
    // Each load's address as field + start + place: the loop keeps one
    // pointer a block (with the place taken apart, it runs a sixth slower).
    any = _mm256_or_si256(
        any, pair_filter::Hits32(field + starts[b] + at1, field + starts[b] + at2, ones, twos));
  }
  return any;
}

// FieldSearch::FirstIn 32 places at a time: `starts` holds `Blocks` first
// places, `at1`/`at2` the compared places of the text.
template <size_t Blocks>
__attribute__((target("avx2"))) int32_t FirstInWide(std::string_view text, size_t width, size_t at1,
                                                    size_t at2, const std::array<size_t, 4>& starts,
                                                    const char* first, size_t stride,
                                                    int32_t count) {
  const __m256i ones = pair_filter::Bytes32(text[at1]);
  const __m256i twos = pair_filter::Bytes32(text[at2]);
  int32_t k = 0;
  // Two fields a step and one test of both; a step with a candidate looks
  // at each field again.
  for (; k + 1 < count; k += 2) {
    const char* field = first + static_cast<size_t>(k) * stride;
    const __m256i a = WideCandidates<Blocks>(field, at1, at2, starts, ones, twos);
    const __m256i b = WideCandidates<Blocks>(field + stride, at1, at2, starts, ones, twos);
    const __m256i both = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(both, both)) continue;
    if (!_mm256_testz_si256(a, a) && TextOccurs(text, std::string_view(field, width))) return k;
    if (!_mm256_testz_si256(b, b) && TextOccurs(text, std::string_view(field + stride, width))) {
      return k + 1;
    }
  }
  if (k < count) {
    const char* field = first + static_cast<size_t>(k) * stride;
    const __m256i a = WideCandidates<Blocks>(field, at1, at2, starts, ones, twos);
    if (!_mm256_testz_si256(a, a) && TextOccurs(text, std::string_view(field, width))) return k;
  }
  return count;
}
#endif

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
  const __m128i firsts = pair_filter::Bytes16(first);
  const __m128i lasts = pair_filter::Bytes16(last);
  auto found16 = [&](size_t from) {
    const char* at = in.data() + from;
    for (unsigned hits = pair_filter::Bits16(pair_filter::Hits16(at, at + n - 1, firsts, lasts));
         hits != 0; hits &= hits - 1) {
      const size_t place = from + static_cast<size_t>(__builtin_ctz(hits));
      if (std::memcmp(in.data() + place + 1, text.data() + 1, n - 2) == 0) return true;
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

FieldSearch::FieldSearch(std::string_view text, size_t width) : text_(text), width_(width) {
  const size_t n = text.size();
#if defined(__SSE2__)
  if (n < 2 || n > width || width - n + 1 < 16) return;
  const size_t places = width - n + 1;
  blocks_ = (places + 15) / 16;
  if (blocks_ > starts_.size()) return;
  // The last block ends at the last starting place, overlapping the one before.
  for (size_t b = 0; b < blocks_; ++b) starts_[b] = std::min(b * 16, places - 16);
  const PairPlaces rare = RarestPlaces(text);
  at1_ = rare.first;
  at2_ = rare.second;
  filtered_ = true;
#endif
#if defined(LIBRIX_X86_WIDE)
  if (places >= 32 && (places + 31) / 32 <= wideStarts_.size() && cpu::HaveAvx2()) {
    wideBlocks_ = (places + 31) / 32;
    for (size_t b = 0; b < wideBlocks_; ++b) wideStarts_[b] = std::min(b * 32, places - 32);
  }
#endif
}

bool FieldSearch::Occurs(const char* field) const {
  if (filtered_ && !Filtered(field)) return false;
  return TextOccurs(text_, std::string_view(field, width_));
}

#if defined(__SSE2__)
// Whether some starting place of the field has both compared bytes.
bool FieldSearch::Filtered(const char* field) const {
  const __m128i ones = pair_filter::Bytes16(text_[at1_]);
  const __m128i twos = pair_filter::Bytes16(text_[at2_]);
  __m128i any = _mm_setzero_si128();
  for (size_t b = 0; b < blocks_; ++b) {
    const char* at = field + starts_[b];
    any = _mm_or_si128(any, pair_filter::Hits16(at + at1_, at + at2_, ones, twos));
  }
  return pair_filter::Bits16(any) != 0;
}

template <size_t Blocks>
int32_t FieldSearch::FirstInBlocks(const char* first, size_t stride, int32_t count) const {
  const __m128i ones = pair_filter::Bytes16(text_[at1_]);
  const __m128i twos = pair_filter::Bytes16(text_[at2_]);
  std::array<const char*, Blocks> x;
  std::array<const char*, Blocks> y;
  for (size_t b = 0; b < Blocks; ++b) {
    x[b] = first + starts_[b] + at1_;
    y[b] = first + starts_[b] + at2_;
  }
  for (int32_t k = 0; k < count; ++k) {
    const size_t offset = static_cast<size_t>(k) * stride;
    __m128i any = _mm_setzero_si128();
    for (size_t b = 0; b < Blocks; ++b) {
      any = _mm_or_si128(any, pair_filter::Hits16(x[b] + offset, y[b] + offset, ones, twos));
    }
    if (pair_filter::Bits16(any) != 0 &&
        TextOccurs(text_, std::string_view(first + offset, width_))) {
      return k;
    }
  }
  return count;
}
#else
bool FieldSearch::Filtered(const char*) const { return true; }
#endif

int32_t FieldSearch::FirstIn(const char* first, size_t stride, int32_t count) const {
#if defined(__SSE2__)
#if defined(LIBRIX_X86_WIDE)
  switch (wideBlocks_) {
    case 1:
      return FirstInWide<1>(text_, width_, at1_, at2_, wideStarts_, first, stride, count);
    case 2:
      return FirstInWide<2>(text_, width_, at1_, at2_, wideStarts_, first, stride, count);
    case 3:
      return FirstInWide<3>(text_, width_, at1_, at2_, wideStarts_, first, stride, count);
    case 4:
      return FirstInWide<4>(text_, width_, at1_, at2_, wideStarts_, first, stride, count);
    default:
      break;
  }
#endif
  if (filtered_) {
    switch (blocks_) {
      case 1:
        return FirstInBlocks<1>(first, stride, count);
      case 2:
        return FirstInBlocks<2>(first, stride, count);
      case 3:
        return FirstInBlocks<3>(first, stride, count);
      case 4:
        return FirstInBlocks<4>(first, stride, count);
      case 5:
        return FirstInBlocks<5>(first, stride, count);
      default:
        break;
    }
  }
#endif
  for (int32_t k = 0; k < count; ++k) {
    if (Occurs(first + static_cast<size_t>(k) * stride)) return k;
  }
  return count;
}

}  // namespace librix
