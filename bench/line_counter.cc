#include "line_counter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "catalog/line_ends.h"

namespace librix {

LineCounter::LineCounter(size_t pieceBytes)
    : pieceBytes_(std::max<size_t>(pieceBytes, 4)), wide_(cpu::HaveAvx2()) {}

LineCounter::LineCounter(size_t pieceBytes, const LineTally& at) : LineCounter(pieceBytes) {
  tally_ = at;
  pos_ = lineStart_ = at.bytePos;
  anyByte_ = true;
}

void LineCounter::UseWideCompare(bool on) { wide_ = on && cpu::HaveAvx2(); }

inline void LineCounter::Header(int64_t offset, int64_t line) {
  tally_.previous = tally_.last;
  tally_.last = HeaderMark{offset, line};
  ++tally_.headers;
  if (marks_ != nullptr) marks_->push_back(tally_.last);
}

inline void LineCounter::Line() {
  ++tally_.lines;
  if (headerPending_) {
    headerPending_ = false;
    Header(pendingOffset_, tally_.lines);
  }
}

// Whole 64-byte blocks from p[i] while a byte follows the block (so a CR in
// its last byte is settled), no piece can end inside it, and the stop line
// lies beyond it; the masks 16 bytes a compare. Returns where it stopped.
size_t LineCounter::NarrowBlocks(const char* p, size_t i, size_t n, int64_t stop) {
  const int64_t base = pos_;
  while (n - i > 64 &&
         base + static_cast<int64_t>(i) + 64 - lineStart_ < static_cast<int64_t>(pieceBytes_)) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    uint64_t marks = 0;
    line_ends::CrLfMarkBits(p + i, '[', crs, lfs, marks);
    const uint64_t ends = line_ends::EndBits(crs, lfs, false);
    const int count = std::popcount(ends);
    if (tally_.lines + count >= stop) break;
    const int64_t at = base + static_cast<int64_t>(i);
    const bool atStart = at == lineStart_;
    uint64_t heads = line_ends::StartBits(crs, lfs, false, atStart) & marks;
    if (ends == 0) {
      // Only the line going on through the block, which can start at its first byte.
      if (heads != 0) {
        headerPending_ = true;
        pendingOffset_ = at;
      }
      i += 64;
      continue;
    }
    // The line going on into the block ends at its first line end.
    if (headerPending_) {
      headerPending_ = false;
      Header(pendingOffset_, tally_.lines + 1);
    }
    for (; heads != 0; heads &= heads - 1) {
      const int bit = std::countr_zero(heads);
      if ((ends >> bit) == 0) {
        headerPending_ = true;  // the block's last line, not ended in it
        pendingOffset_ = at + bit;
        break;
      }
      const uint64_t before = ends & ((uint64_t{1} << bit) - 1);
      Header(at + bit, tally_.lines + std::popcount(before) + 1);
    }
    tally_.lines += count;
    const int last = 63 - std::countl_zero(ends);
    size_t next = i + static_cast<size_t>(last) + 1;
    if (((crs >> last) & 1u) != 0 && p[next] == '\n') ++next;  // p[i + 64] exists
    lineStart_ = base + static_cast<int64_t>(next);
    i = std::max(next, i + 64);
  }
  return i;
}

size_t LineCounter::Blocks(const char* p, size_t i, size_t n, int64_t stop) {
#if defined(LIBRIX_X86_WIDE)
  if (wide_) return WideBlocks(p, i, n, stop);
#endif
  return NarrowBlocks(p, i, n, stop);
}

#if defined(LIBRIX_X86_WIDE)
namespace {

// Bits of one 32-byte compare.
[[gnu::target("avx2")]] inline uint32_t Bits(__m256i v) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}

}  // namespace

// NarrowBlocks on AVX2, with no state carried from block to block: the
// compares of the bytes one place back tell whether an LF follows a CR. A
// block is a compare, a count and no branch that the data decides: the
// blocks with a "[" are noted as they come (a store whether or not), and
// their header lines taken afterwards, some blocks at a time.
[[gnu::target("avx2,bmi,popcnt,lzcnt")]] size_t LineCounter::WideBlocks(const char* p, size_t i,
                                                                        size_t n, int64_t stop) {
  if (i == 0) return i;  // the byte before the block must be in the buffer
  const int64_t base = pos_;
  const int64_t cap = static_cast<int64_t>(pieceBytes_);
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i bracket = _mm256_set1_epi8('[');
  struct Noted {
    size_t at;          // the block, in p
    uint64_t brackets;  // its "["s
    uint64_t ends;      // its line ends
    int64_t lines;      // lines before it
  };
  constexpr size_t kGroup = 64;
  std::array<Noted, kGroup> noted;
  int64_t lines = tally_.lines;
  int64_t pendingLine = lines + 1;  // the line of a header begun before these blocks
  // The line now being read began at or after `floor`: the latest block
  // with a line end. No piece can end in a block while this line and the
  // block stay shorter than the reader's buffer.
  int64_t floor = lineStart_;
  // The one line start in these blocks that no line end comes before: that
  // of the line now being read, when a piece ended just before it.
  const int64_t startAfterPiece = lineStart_;
  size_t lastAt = 0;  // the latest block with a line end, and its line ends
  uint64_t lastEnds = 0;
  bool more = true;
  while (more) {
    size_t count = 0;
    for (size_t g = 0; g < kGroup; ++g) {
      const int64_t at = base + static_cast<int64_t>(i);
      if (n - i <= 64 || at + 64 - floor >= cap) {
        more = false;
        break;
      }
      const char* q = p + i;
      const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
      const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
      const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 31));
      const __m256i e0 = _mm256_or_si256(
          _mm256_cmpeq_epi8(x0, cr),
          _mm256_andnot_si256(_mm256_cmpeq_epi8(y0, cr), _mm256_cmpeq_epi8(x0, lf)));
      const __m256i e1 = _mm256_or_si256(
          _mm256_cmpeq_epi8(x1, cr),
          _mm256_andnot_si256(_mm256_cmpeq_epi8(y1, cr), _mm256_cmpeq_epi8(x1, lf)));
      const uint64_t ends = uint64_t{Bits(e0)} | uint64_t{Bits(e1)} << 32;
      const int64_t endCount = std::popcount(ends);
      if (lines + endCount >= stop) {
        more = false;
        break;
      }
      const uint64_t brackets = uint64_t{Bits(_mm256_cmpeq_epi8(x0, bracket))} |
                                uint64_t{Bits(_mm256_cmpeq_epi8(x1, bracket))} << 32;
      noted[count] = Noted{i, brackets, ends, lines};
      count += brackets != 0;
      const bool ended = ends != 0;
      floor = ended ? at : floor;
      lastAt = ended ? i : lastAt;
      lastEnds = ended ? ends : lastEnds;
      lines += endCount;
      i += 64;
    }
    // A header begun before these blocks is counted once its line has ended.
    if (headerPending_ && lines >= pendingLine) {
      headerPending_ = false;
      Header(pendingOffset_, pendingLine);
    }
    // A "[" starts a line where the byte before it is a CR or an LF, or
    // where a piece ended.
    for (size_t k = 0; k < count; ++k) {
      const Noted& b = noted[k];
      for (uint64_t bits = b.brackets; bits != 0; bits &= bits - 1) {
        const int bit = std::countr_zero(bits);
        const char before = p[b.at + static_cast<size_t>(bit) - 1];
        const int64_t offset = base + static_cast<int64_t>(b.at) + bit;
        if (before != '\r' && before != '\n' && offset != startAfterPiece) continue;
        const int64_t line = b.lines + std::popcount(b.ends & ((uint64_t{1} << bit) - 1)) + 1;
        if (line > lines) {
          headerPending_ = true;  // the last line so far, not ended yet
          pendingOffset_ = offset;
          pendingLine = line;
        } else {
          Header(offset, line);
        }
      }
    }
  }
  tally_.lines = lines;
  if (lastEnds != 0) {
    // The line now being read starts after the latest line end, and after
    // the LF of a CR LF (which can be the first byte after the blocks).
    const int last = 63 - std::countl_zero(lastEnds);
    size_t next = lastAt + static_cast<size_t>(last) + 1;
    if (p[next - 1] == '\r' && p[next] == '\n') ++next;
    lineStart_ = base + static_cast<int64_t>(next);
    i = std::max(i, next);
  }
  return i;
}
#endif

size_t LineCounter::Feed(std::string_view bytes, int64_t stopAtLine) {
  if (finished_ || bytes.empty()) return 0;
  const char* p = bytes.data();
  const size_t n = bytes.size();
  const int64_t base = pos_;
  anyByte_ = true;
  size_t i = 0;
  if (crPending_) {
    // The CR that ended the last feed: an LF now belongs to its line end.
    crPending_ = false;
    if (p[0] == '\n') i = 1;
    lineStart_ = base + static_cast<int64_t>(i);
    Line();
  }
  while (i < n && tally_.lines < stopAtLine) {
    if (pieceBytes_ >= 64 && n - i > 64) {
      const size_t moved = Blocks(p, i, n, stopAtLine);
      if (moved != i) {
        i = moved;
        continue;
      }
    }
    // One byte at a time: near the end of the bytes, a piece or the stop line.
    const int64_t at = base + static_cast<int64_t>(i);
    const char c = p[i];
    if (at == lineStart_ && c == '[') {
      headerPending_ = true;
      pendingOffset_ = at;
    }
    if (c == '\r') {
      if (i + 1 == n) {
        crPending_ = true;
        i = n;
        break;
      }
      i += p[i + 1] == '\n' ? 2 : 1;
    } else if (c == '\n') {
      ++i;
    } else {
      ++i;
      // A line as long as the reader's buffer, with no line end in it, is a piece.
      if (base + static_cast<int64_t>(i) - lineStart_ < static_cast<int64_t>(pieceBytes_)) {
        continue;
      }
    }
    lineStart_ = base + static_cast<int64_t>(i);
    Line();
  }
  pos_ = base + static_cast<int64_t>(i);
  tally_.bytePos = lineStart_;
  // The final line is cut at its first ^Z: the first one of the line now
  // being read is kept (the earlier feeds' part of it was looked at then).
  if (!crPending_ && ctrlZ_ < lineStart_) {
    const int64_t from = std::max(lineStart_, base);
    const void* z = from < pos_
                        ? std::memchr(p + (from - base), '\x1A', static_cast<size_t>(pos_ - from))
                        : nullptr;
    ctrlZ_ = z == nullptr ? -1 : base + (static_cast<const char*>(z) - p);
  }
  return i;
}

bool LineCounter::LineStartsHere() {
  if (crPending_) {
    crPending_ = false;
    lineStart_ = pos_;
    Line();
    tally_.bytePos = lineStart_;
    return true;
  }
  return lineStart_ == pos_;
}

void LineCounter::Finish(bool readFailed) {
  if (finished_) return;
  finished_ = true;
  if (crPending_) {
    // A CR as the file's last byte ends its line alone.
    crPending_ = false;
    lineStart_ = pos_;
    Line();
    tally_.bytePos = lineStart_;
  }
  if (!anyByte_ && !readFailed) return;
  const int64_t end = ctrlZ_ >= lineStart_ ? ctrlZ_ : pos_;
  Line();
  tally_.bytePos = end + 2;
}

}  // namespace librix
