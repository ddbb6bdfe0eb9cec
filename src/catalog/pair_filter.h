// The two-byte filter that every search of a text in bytes shares (the
// finder in the raw buffer, TextOccurs, the field search and with it the
// index's keyword pre-test): at each starting place s, whether byte `at1` of
// the text lies at s + at1 and byte `at2` at s + at2, for 16, 32 or 64
// starting places in one compare. Only the places it lets through are
// compared in full. The caller passes the bytes at its first place plus at1
// and at2, and the two bytes of the text broadcast (Bytes16 / 32 / 64).
#pragma once

#include <cstdint>

#include "catalog/cpu_features.h"

namespace librix::pair_filter {

#if defined(__SSE2__)
inline __m128i Bytes16(char c) { return _mm_set1_epi8(c); }

// The places s to s + 15 where both bytes fit, one byte of the mask a place
// (0xFF where they fit); `first` is s + at1, `second` s + at2.
inline __m128i Hits16(const char* first, const char* second, __m128i ones, __m128i twos) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
  return _mm_and_si128(_mm_cmpeq_epi8(a, ones), _mm_cmpeq_epi8(b, twos));
}

// Bit i for place s + i.
inline unsigned Bits16(__m128i hits) { return static_cast<unsigned>(_mm_movemask_epi8(hits)); }

// The same where each place may hold either of two bytes (a letter in either
// case): ones/onesToo at the first place, twos/twosToo at the second.
inline __m128i EitherHits16(const char* first, const char* second, __m128i ones, __m128i onesToo,
                            __m128i twos, __m128i twosToo) {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
  return _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(a, ones), _mm_cmpeq_epi8(a, onesToo)),
                       _mm_or_si128(_mm_cmpeq_epi8(b, twos), _mm_cmpeq_epi8(b, twosToo)));
}
#endif

#if defined(LIBRIX_X86_WIDE)
[[gnu::target("avx2")]] inline __m256i Bytes32(char c) { return _mm256_set1_epi8(c); }

// The same for places s to s + 31 (the processor must have AVX2).
[[gnu::target("avx2")]] inline __m256i Hits32(const char* first, const char* second, __m256i ones,
                                              __m256i twos) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second));
  return _mm256_and_si256(_mm256_cmpeq_epi8(a, ones), _mm256_cmpeq_epi8(b, twos));
}

[[gnu::target("avx2")]] inline uint32_t Bits32(__m256i hits) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

[[gnu::target("avx2")]] inline __m256i EitherHits32(const char* first, const char* second,
                                                    __m256i ones, __m256i onesToo, __m256i twos,
                                                    __m256i twosToo) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second));
  return _mm256_and_si256(
      _mm256_or_si256(_mm256_cmpeq_epi8(a, ones), _mm256_cmpeq_epi8(a, onesToo)),
      _mm256_or_si256(_mm256_cmpeq_epi8(b, twos), _mm256_cmpeq_epi8(b, twosToo)));
}

// 64 places a compare, in two steps (the processor must have AVX-512 BW): the
// places where the first byte fits, bit i for s + i, then those of them
// where the second fits too. A caller can test many places on the first
// byte alone before it looks at the second.
[[gnu::target("avx512f,avx512bw")]] inline __m512i Bytes64(char c) { return _mm512_set1_epi8(c); }

[[gnu::target("avx512f,avx512bw")]] inline uint64_t FirstFits64(const char* first, __m512i ones) {
  return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(first), ones);
}

[[gnu::target("avx512f,avx512bw")]] inline uint64_t Hits64(uint64_t firstFits, const char* second,
                                                           __m512i twos) {
  return _mm512_mask_cmpeq_epi8_mask(firstFits, _mm512_loadu_si512(second), twos);
}
#endif

}  // namespace librix::pair_filter
