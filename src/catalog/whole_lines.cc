#include "catalog/whole_lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "catalog/line_ends.h"

namespace librix {
namespace {

// One 64-byte block of a stretch of whole lines: its line ends and the "["s
// that start a line, given whether the byte before it is a CR (`crBefore`)
// and whether it ends a line (`endBefore`: a CR or an LF); both move on.
[[gnu::always_inline]] inline void CountBlock(uint64_t crs, uint64_t lfs, uint64_t brackets,
                                              bool& crBefore, bool& endBefore, WholeLines& count) {
  count.lines += std::popcount(line_ends::EndBits(crs, lfs, crBefore));
  const uint64_t ends = crs | lfs;
  count.headers += std::popcount(brackets & ((ends << 1) | uint64_t{endBefore}));
  crBefore = (crs >> 63) != 0;
  endBefore = (ends >> 63) != 0;
}

// The bytes after the whole blocks, in a block padded with zeros (which are
// neither line ends nor "["s).
void CountTail(const char* p, size_t n, bool crBefore, bool endBefore, WholeLines& count) {
  if (n == 0) return;
  std::array<char, 64> block{};
  std::memcpy(block.data(), p, n);
  uint64_t crs = 0;
  uint64_t lfs = 0;
  uint64_t brackets = 0;
  line_ends::CrLfMarkBits(block.data(), '[', crs, lfs, brackets);
  CountBlock(crs, lfs, brackets, crBefore, endBefore, count);
}

WholeLines CountNarrow(const char* p, size_t n) {
  WholeLines count;
  bool crBefore = false;
  bool endBefore = true;  // the stretch's first byte starts a line
  size_t i = 0;
  for (; n - i >= 64; i += 64) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    uint64_t brackets = 0;
    line_ends::CrLfMarkBits(p + i, '[', crs, lfs, brackets);
    CountBlock(crs, lfs, brackets, crBefore, endBefore, count);
  }
  CountTail(p + i, n - i, crBefore, endBefore, count);
  return count;
}

#if defined(LIBRIX_X86_WIDE)
[[gnu::target("avx2,popcnt")]] WholeLines CountWide(const char* p, size_t n) {
  WholeLines count;
  bool crBefore = false;
  bool endBefore = true;
  size_t i = 0;
  for (; n - i >= 64; i += 64) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    uint64_t brackets = 0;
    line_ends::CrLfMarkBitsAvx2(p + i, '[', crs, lfs, brackets);
    CountBlock(crs, lfs, brackets, crBefore, endBefore, count);
  }
  CountTail(p + i, n - i, crBefore, endBefore, count);
  return count;
}

// Most catalogs end every line in CR LF. Then each LF ends one line, a
// header line's "[" follows an LF, and the CRs are only checked: each must
// have an LF right after it and each LF a CR right before it. False at the
// first line end of another kind (`count` is then of no use).
[[gnu::target("avx512f,avx512bw,popcnt")]] bool CountCrLfOnly(const char* p, size_t n,
                                                              WholeLines& count) {
  bool crBefore = false;
  bool lfBefore = true;  // the stretch's first byte starts a line
  size_t i = 0;
  for (; n - i >= 64; i += 64) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    uint64_t brackets = 0;
    line_ends::CrLfMarkBitsAvx512(p + i, '[', crs, lfs, brackets);
    if (((crs << 1) | uint64_t{crBefore}) != lfs) return false;
    count.lines += std::popcount(lfs);
    count.headers += std::popcount(brackets & ((lfs << 1) | uint64_t{lfBefore}));
    crBefore = (crs >> 63) != 0;
    lfBefore = (lfs >> 63) != 0;
  }
  if (i == n) return !crBefore;  // a CR that ends the stretch has no LF
  // The rest in a block padded with zeros, where a CR at the end lacks its LF.
  std::array<char, 64> block{};
  std::memcpy(block.data(), p + i, n - i);
  uint64_t crs = 0;
  uint64_t lfs = 0;
  uint64_t brackets = 0;
  line_ends::CrLfMarkBits(block.data(), '[', crs, lfs, brackets);
  if (((crs << 1) | uint64_t{crBefore}) != lfs) return false;
  count.lines += std::popcount(lfs);
  count.headers += std::popcount(brackets & ((lfs << 1) | uint64_t{lfBefore}));
  return true;
}

[[gnu::target("avx512f,avx512bw,popcnt")]] WholeLines CountWidest(const char* p, size_t n) {
  WholeLines count;
  if (CountCrLfOnly(p, n, count)) return count;
  count = WholeLines{};
  bool crBefore = false;
  bool endBefore = true;
  size_t i = 0;
  for (; n - i >= 64; i += 64) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    uint64_t brackets = 0;
    line_ends::CrLfMarkBitsAvx512(p + i, '[', crs, lfs, brackets);
    CountBlock(crs, lfs, brackets, crBefore, endBefore, count);
  }
  CountTail(p + i, n - i, crBefore, endBefore, count);
  return count;
}
#endif

}  // namespace

WholeLines CountWholeLines(std::string_view bytes, CompareWidth width) {
  width = Available(width);
#if defined(LIBRIX_X86_WIDE)
  if (width == CompareWidth::k64) return CountWidest(bytes.data(), bytes.size());
  if (width == CompareWidth::k32) return CountWide(bytes.data(), bytes.size());
#endif
  return CountNarrow(bytes.data(), bytes.size());
}

}  // namespace librix
