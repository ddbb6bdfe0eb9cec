// Line ends found 64 bytes at a time: the masks of CRs, LFs (and of one more
// byte, such as the "[" of a header) in a block, and the line-end rule on
// them. The line reader lists line ends with them; the line counter counts
// lines and finds header lines with them. NextLine applies the same rule to
// one line of bytes held whole (an entry's text read back, a line in the
// buffer, a line of the help file).
//
// A CR ends a line; an LF ends one unless a CR comes right before it (then it
// belongs to that CR's line end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/cpu_features.h"

namespace librix::line_ends {

// The line that starts at bytes[from]: its text ends at `end` (its first CR
// or LF, or the end of the bytes), and the next line starts at `next`, after
// its CR LF, CR or LF.
struct LineSpan {
  size_t end;
  size_t next;
};

inline LineSpan NextLine(std::string_view bytes, size_t from) {
  size_t end = from;
#if defined(__SSE2__)
  // Sixteen bytes a compare while sixteen are left; the rest one by one.
  const char* p = bytes.data();
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; bytes.size() - end >= 16; end += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + end));
    const auto ends = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
    if (ends != 0) {
      end += static_cast<size_t>(__builtin_ctz(ends));
      const bool crLf = p[end] == '\r' && end + 1 < bytes.size() && p[end + 1] == '\n';
      return {end, end + (crLf ? 2 : 1)};
    }
  }
#endif
  while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
  if (end == bytes.size()) return {end, end};
  const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
  return {end, end + (crLf ? 2 : 1)};
}

// Bit i set where byte i of the block ends a line, given the block's CRs and
// LFs and whether the byte before the block is a CR.
inline uint64_t EndBits(uint64_t crs, uint64_t lfs, bool crBefore) {
  return crs | (lfs & ~((crs << 1) | uint64_t{crBefore}));
}

// Bit i set where byte i starts a line: the byte before it is an LF, or a CR
// that no LF follows. `crBefore` / `lfBefore` describe the byte before the
// block. A start right after the block's last byte is the next block's bit 0.
inline uint64_t StartBits(uint64_t crs, uint64_t lfs, bool crBefore, bool lfBefore) {
  return ((lfs << 1) | uint64_t{lfBefore}) | (((crs << 1) | uint64_t{crBefore}) & ~lfs);
}

// The block's CRs and LFs, 16 bytes a compare where the processor has SSE2.
inline void CrLfBits(const char* p, uint64_t& crs, uint64_t& lfs) {
  crs = 0;
  lfs = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    crs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))}
           << (16 * i);
    lfs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))}
           << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    if (p[i] == '\r') crs |= uint64_t{1} << i;
    if (p[i] == '\n') lfs |= uint64_t{1} << i;
  }
#endif
}

// The same and the places of `mark`.
inline void CrLfMarkBits(const char* p, char mark, uint64_t& crs, uint64_t& lfs, uint64_t& marks) {
  crs = 0;
  lfs = 0;
  marks = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i mk = _mm_set1_epi8(mark);
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const int shift = 16 * i;
    crs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)))} << shift;
    lfs |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))} << shift;
    marks |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, mk)))} << shift;
  }
#else
  for (int i = 0; i < 64; ++i) {
    if (p[i] == '\r') crs |= uint64_t{1} << i;
    if (p[i] == '\n') lfs |= uint64_t{1} << i;
    if (p[i] == mark) marks |= uint64_t{1} << i;
  }
#endif
}

#if defined(LIBRIX_X86_WIDE)
// The same, 32 bytes a compare; only where HaveAvx2() says so.
[[gnu::target("avx2")]] inline void CrLfBitsAvx2(const char* p, uint64_t& crs, uint64_t& lfs) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  crs = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)))} |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr)))} << 32;
  lfs = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lf)))} |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lf)))} << 32;
}

[[gnu::target("avx2")]] inline void CrLfMarkBitsAvx2(const char* p, char mark, uint64_t& crs,
                                                     uint64_t& lfs, uint64_t& marks) {
  CrLfBitsAvx2(p, crs, lfs);
  const __m256i mk = _mm256_set1_epi8(mark);
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  marks = uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, mk)))} |
          uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, mk)))} << 32;
}

// The same, 64 bytes a compare; only where HaveAvx512() says so.
[[gnu::target("avx512f,avx512bw")]] inline void CrLfMarkBitsAvx512(const char* p, char mark,
                                                                   uint64_t& crs, uint64_t& lfs,
                                                                   uint64_t& marks) {
  const __m512i bytes = _mm512_loadu_si512(p);
  crs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
  lfs = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n'));
  marks = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(mark));
}
#endif

}  // namespace librix::line_ends
