#include "catalog/text_finder.h"

#include <string.h>  // memmem

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "catalog/cpu_features.h"
#include "catalog/pair_filter.h"
#include "catalog/text_rule.h"

namespace librix {
namespace {

// How often a byte turns up in catalog text, roughly: blanks most, then
// letters in the order of English text, but for the Z and X of the file
// names (.ZIP, .EXE), digits, common punctuation; any other byte is rare.
// Only the speed of a search depends on it.
int Commonness(unsigned char c) {
  constexpr std::string_view kLetters = "QJZXKVBYWGPFMUCLDHRSNIOATE";
  if (c == ' ') return 100;
  const char upper =
      (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
  const size_t letter = kLetters.find(upper);
  if (letter != std::string_view::npos) return 40 + static_cast<int>(letter);
  if (c >= '0' && c <= '9') return 30;
  if (c == '.' || c == ',' || c == '-' || c == '/') return 20;
  return 0;
}

}  // namespace

PairPlaces RarestPlaces(std::string_view text) {
  const size_t n = text.size();
  auto rarer = [&](size_t a, size_t b) {
    return Commonness(static_cast<unsigned char>(text[a])) <
           Commonness(static_cast<unsigned char>(text[b]));
  };
  PairPlaces r;
  for (size_t i = 1; i < n; ++i) {
    if (rarer(i, r.first)) r.first = i;
  }
  r.second = r.first == 0 ? 1 : 0;
  auto better = [&](size_t i) {
    const bool unlike = text[i] != text[r.first];
    const bool unlikeNow = text[r.second] != text[r.first];
    return unlike != unlikeNow ? unlike : rarer(i, r.second);
  };
  for (size_t i = 0; i < n; ++i) {
    if (i != r.first && better(i)) r.second = i;
  }
  return r;
}

TextFinder::TextFinder(std::string_view text, Method method)
    : text_(text), method_(method), width_(Available(CompareWidth::kBest)) {
  // Measured on generated catalogs (bench/README.md): the rare pair at
  // 60-146 GB/s from the cache with AVX-512 and 61-67 with AVX2; the first
  // and last bytes within 10 % of it, but half as fast for a text of rare
  // letters (ZZZQQ); memmem 9-13, Horspool 2-3.
  // Without SSE2 the pair filter is a byte loop, and memmem does better.
  if (method_ == Method::kBest) {
#if defined(__SSE2__)
    method_ = Method::kPairFilter;
#else
    method_ = Method::kMemmem;
#endif
  }
  if (text_.size() >= 2) {
    const PairPlaces rare = RarestPlaces(text_);
    at1_ = rare.first;
    at2_ = rare.second;
  }
}

TextFinder::TextFinder(std::string_view text, PairPlaces places)
    : text_(text),
      method_(Method::kPairFilter),
      at1_(places.first),
      at2_(places.second),
      width_(Available(CompareWidth::kBest)) {}

namespace {

// The byte that folds to the capital `c` besides itself: its small letter;
// `c` itself where none does.
char OtherCase(char c) {
  for (unsigned b = 0; b < 256; ++b) {
    if (b != static_cast<uint8_t>(c) &&
        FoldCase(static_cast<uint8_t>(b)) == static_cast<uint8_t>(c)) {
      return static_cast<char>(b);
    }
  }
  return c;
}

}  // namespace

TextFinder TextFinder::IgnoringCase(std::string_view foldedText) {
  TextFinder finder(foldedText, Method::kPairFilter);
  finder.folded_ = true;
  if (foldedText.size() >= 2) {
    finder.other1_ = OtherCase(foldedText[finder.at1_]);
    finder.other2_ = OtherCase(foldedText[finder.at2_]);
  }
  return finder;
}

void TextFinder::UseCompareWidth(CompareWidth width) { width_ = Available(width); }

namespace {

// Whether the whole text lies at `at` (its two filter bytes fit), byte for
// byte or folded.
template <bool kFolded>
inline bool WholeAt(const PairFilter& f, const char* at) {
  if constexpr (kFolded) {
    return FoldsTo(at, f.text);
  } else {
    return std::memcmp(at, f.text.data(), f.text.size()) == 0;
  }
}

// The pair filter 16 places a compare, then one by one: on the text's two
// bytes, or (kFolded) on either case of each.
template <bool kFolded>
size_t FindPair(const PairFilter& f, const char* data, size_t size, size_t from) {
  const size_t lastStart = size - f.text.size();
  const char one = f.text[f.at1];
  const char two = f.text[f.at2];
  size_t s = from;
#if defined(__SSE2__)
  // 16 starting places a compare: both filter bytes at each, then the
  // candidates in order. A load at s + at reads up to s + 15 + (n - 1),
  // within the data while s + 15 <= lastStart.
  const __m128i ones = pair_filter::Bytes16(one);
  const __m128i twos = pair_filter::Bytes16(two);
  [[maybe_unused]] const __m128i onesToo = pair_filter::Bytes16(f.other1);
  [[maybe_unused]] const __m128i twosToo = pair_filter::Bytes16(f.other2);
  for (; s + 15 <= lastStart; s += 16) {
    const char* first = data + s + f.at1;
    const char* second = data + s + f.at2;
    unsigned hits = 0;
    if constexpr (kFolded) {
      hits = pair_filter::Bits16(
          pair_filter::EitherHits16(first, second, ones, onesToo, twos, twosToo));
    } else {
      hits = pair_filter::Bits16(pair_filter::Hits16(first, second, ones, twos));
    }
    for (; hits != 0; hits &= hits - 1) {
      const size_t at = s + static_cast<size_t>(std::countr_zero(hits));
      if (WholeAt<kFolded>(f, data + at)) return at;
    }
  }
#endif
  for (; s <= lastStart; ++s) {
    const char a = data[s + f.at1];
    const char b = data[s + f.at2];
    if ((a == one || (kFolded && a == f.other1)) && (b == two || (kFolded && b == f.other2)) &&
        WholeAt<kFolded>(f, data + s)) {
      return s;
    }
  }
  return TextFinder::npos;
}

#if defined(LIBRIX_X86_WIDE)
// The starting places s to s + 31 where both filter bytes fit (folded:
// either case of each, onesToo and twosToo the other cases).
template <bool kFolded>
[[gnu::target("avx2")]] inline __m256i PairHits(const char* first, const char* second, size_t s,
                                                __m256i ones, __m256i twos, __m256i onesToo,
                                                __m256i twosToo) {
  if constexpr (kFolded) {
    return pair_filter::EitherHits32(first + s, second + s, ones, onesToo, twos, twosToo);
  } else {
    return pair_filter::Hits32(first + s, second + s, ones, twos);
  }
}

// The first candidate of `hits` (places s on) where the whole text lies.
template <bool kFolded>
inline size_t FirstWhole(const PairFilter& f, const char* data, size_t s, uint32_t hits) {
  for (; hits != 0; hits &= hits - 1) {
    const size_t at = s + static_cast<size_t>(std::countr_zero(hits));
    if (WholeAt<kFolded>(f, data + at)) return at;
  }
  return TextFinder::npos;
}

// The pair filter 32 places a compare (the processor must have AVX2).
template <bool kFolded>
[[gnu::target("avx2,bmi")]] size_t FindPairWide(const PairFilter& f, const char* data, size_t size,
                                                size_t from) {
  const size_t lastStart = size - f.text.size();
  const __m256i ones = pair_filter::Bytes32(f.text[f.at1]);
  const __m256i twos = pair_filter::Bytes32(f.text[f.at2]);
  const __m256i onesToo = pair_filter::Bytes32(f.other1);
  const __m256i twosToo = pair_filter::Bytes32(f.other2);
  const char* first = data + f.at1;
  const char* second = data + f.at2;
  size_t s = from;
  // 64 starting places a step, tested together; a step with a candidate
  // looks at its two halves. A load at s + at reads up to s + 31 + (n - 1),
  // within the data while s + 31 <= lastStart.
  for (; s + 63 <= lastStart; s += 64) {
    const __m256i low = PairHits<kFolded>(first, second, s, ones, twos, onesToo, twosToo);
    const __m256i high = PairHits<kFolded>(first, second, s + 32, ones, twos, onesToo, twosToo);
    const __m256i any = _mm256_or_si256(low, high);
    if (_mm256_testz_si256(any, any)) continue;
    size_t at = FirstWhole<kFolded>(f, data, s, pair_filter::Bits32(low));
    if (at == TextFinder::npos)
      at = FirstWhole<kFolded>(f, data, s + 32, pair_filter::Bits32(high));
    if (at != TextFinder::npos) return at;
  }
  for (; s + 31 <= lastStart; s += 32) {
    const size_t at = FirstWhole<kFolded>(
        f, data, s,
        pair_filter::Bits32(PairHits<kFolded>(first, second, s, ones, twos, onesToo, twosToo)));
    if (at != TextFinder::npos) return at;
  }
  return FindPair<kFolded>(f, data, size, s);
}
#endif

}  // namespace

size_t TextFinder::Find(const char* data, size_t size, size_t from) const {
  const size_t n = text_.size();
  if (n == 0) return from <= size ? from : npos;
  if (size < n || from > size - n) return npos;
  if (folded_) {
    if (n == 1) {
      for (size_t s = from; s < size; ++s) {
        if (FoldCase(static_cast<uint8_t>(data[s])) == static_cast<uint8_t>(text_[0])) return s;
      }
      return npos;
    }
#if defined(LIBRIX_X86_WIDE)
    if (width_ != CompareWidth::k16) return FindPairWide<true>(Filter(), data, size, from);
#endif
    return FindPair<true>(Filter(), data, size, from);
  }
  if (n == 1) {
    const void* hit = std::memchr(data + from, text_[0], size - from);
    return hit == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(hit) - data);
  }
  switch (method_) {
    case Method::kMemmem: {
      const void* hit = ::memmem(data + from, size - from, text_.data(), n);
      return hit == nullptr ? npos : static_cast<size_t>(static_cast<const char*>(hit) - data);
    }
    default:
#if defined(LIBRIX_X86_WIDE)
      if (width_ == CompareWidth::k64) return FindPairWidest(data, size, from);
      if (width_ == CompareWidth::k32) return FindPairWide<false>(Filter(), data, size, from);
#endif
      return FindPair<false>(Filter(), data, size, from);
  }
}

#if defined(LIBRIX_X86_WIDE)
[[gnu::target("avx512f,avx512bw,bmi")]] size_t TextFinder::FindPairWidest(const char* data,
                                                                          size_t size,
                                                                          size_t from) const {
  const size_t lastStart = size - text_.size();
  const __m512i ones = pair_filter::Bytes64(text_[at1_]);
  const __m512i twos = pair_filter::Bytes64(text_[at2_]);
  const char* first = data + at1_;
  const char* second = data + at2_;
  size_t s = from;
  // 256 starting places a step on the first (the rarer) byte alone: where
  // it is rare in the bytes, most steps hold none of it. Where it turns up
  // in more than a quarter of the steps, the 32-place compares of both bytes
  // do better (bench/README.md) and take the rest. A load at s + at reads up
  // to s + 255 + (n - 1), within the data while s + 255 <= lastStart.
  size_t steps = 0;
  size_t busy = 0;
  for (; s + 255 <= lastStart; s += 256) {
    std::array<uint64_t, 4> fit;
    for (size_t k = 0; k < 4; ++k) fit[k] = pair_filter::FirstFits64(first + s + 64 * k, ones);
    ++steps;
    if ((fit[0] | fit[1] | fit[2] | fit[3]) == 0) continue;
    // Then the second byte, compared only where the first fits.
    for (size_t k = 0; k < 4; ++k) {
      const size_t at = s + 64 * k;
      for (uint64_t bits = pair_filter::Hits64(fit[k], second + at, twos); bits != 0;
           bits &= bits - 1) {
        const size_t place = at + static_cast<size_t>(std::countr_zero(bits));
        if (WholeAt<false>(Filter(), data + place)) return place;
      }
    }
    if (++busy > 8 && busy * 4 > steps) break;
  }
  return FindPairWide<false>(Filter(), data, size, s);
}
#else
size_t TextFinder::FindPairWidest(const char* data, size_t size, size_t from) const {
  return FindPair<false>(Filter(), data, size, from);
}
#endif

}  // namespace librix
