#include "catalog/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "catalog/line_ends.h"

namespace librix {

LineReader::LineReader(Platform& platform, size_t bufferBytes)
    : platform_(platform), capacity_(std::max<size_t>(bufferBytes, 4)) {
  useAvx2_ = cpu::HaveAvx2();
}

void LineReader::UseWideCompare(bool on) { useAvx2_ = on && cpu::HaveAvx2(); }

void LineReader::Close() {
  file_.Close();
  if (!keepsRoom_) {
    GiveBackRoom();
    buffer_.reset();
    ends_.reset();
  }
  data_ = nullptr;
  ForgetLineEnds();
  begin_ = end_ = 0;
}

void LineReader::GiveBackRoom() {
  if (lender_ == nullptr || !buffer_ || !ends_) return;
  lender_->capacity = capacity_;
  lender_->buffer = std::move(buffer_);
  lender_->ends = std::move(ends_);
}

void LineReader::Reopen(size_t bufferBytes) {
  const size_t capacity = std::max<size_t>(bufferBytes, 4);
  // Room of exactly the buffer's size, so that the sanitizers still see a
  // read beyond it.
  keepsRoom_ = capacity == capacity_;
  Close();
  capacity_ = capacity;
  keepsRoom_ = true;
  readFailed_ = false;
  lineEndBytes_ = 2;
}

namespace {

// The block's line ends (see line_ends.h); `crLast` tells the next block
// whether its first byte follows a CR; `crs` and `lfs` get the block's CRs
// and LFs.
inline uint64_t LineEndMask(const char* p, bool crBefore, bool& crLast, uint64_t& crs,
                            uint64_t& lfs) {
  line_ends::CrLfBits(p, crs, lfs);
  crLast = (crs >> 63) != 0;
  return line_ends::EndBits(crs, lfs, crBefore);
}

using line_reader_detail::kPairBit;

// The CRs of a block (`crs`) that an LF follows: the next bit of `lfs`, or
// for the last byte the first byte of the next block (`lfAfter`).
inline uint64_t PairedCrs(uint64_t crs, uint64_t lfs, bool lfAfter) {
  return crs & ((lfs >> 1) | (uint64_t{lfAfter} << 63));
}

// The line ends of a block (the bits of `mask`, the block at `at`, the CR LF
// pairs' CRs in `pairs`) into `ends`, which has room for 3 more than there
// are: four are written at once, since most blocks hold at most four.
[[gnu::always_inline]] inline size_t AppendLineEnds(uint64_t mask, uint64_t pairs, size_t at,
                                                    uint32_t* ends) {
  size_t count = 0;
  auto entry = [&](uint64_t m) {
    const unsigned bit = static_cast<unsigned>(std::countr_zero(m));
    const auto paired = static_cast<uint32_t>((pairs >> (bit & 63)) & 1u);
    return static_cast<uint32_t>(at + bit) | paired * kPairBit;
  };
  for (size_t j = 0; j < 4; ++j) {
    count += mask != 0;
    ends[j] = entry(mask);
    mask &= mask - 1;
  }
  for (; mask != 0; ++count) {
    ends[count] = entry(mask);
    mask &= mask - 1;
  }
  return count;
}

// Whether the byte after a block that ends at `next` is an LF (false when it
// is not in the buffer yet: such a CR ends the buffer and is not cut inline).
inline bool LfAt(const char* data, size_t next, size_t bytes) {
  return next < bytes && data[next] == '\n';
}

// The line ends of the whole 64-byte blocks from `at` while 64 bytes are
// left before `stop`, into `ends` (room for 3 more than there are); `bytes`
// are in the buffer. `at` and `cr` move on; the count is returned.
size_t ListBlocks(const char* data, size_t& at, size_t stop, size_t bytes, bool& cr,
                  uint32_t* ends) {
  size_t n = 0;
  for (; stop - at >= 64; at += 64) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    const uint64_t mask = LineEndMask(data + at, cr, cr, crs, lfs);
    n += AppendLineEnds(mask, PairedCrs(crs, lfs, LfAt(data, at + 64, bytes)), at, ends + n);
  }
  return n;
}

#if defined(LIBRIX_X86_WIDE)
// The same with 32 bytes compared at once, where the processor has AVX2.
[[gnu::target("avx2,bmi")]] size_t ListBlocksAvx2(const char* data, size_t& at, size_t stop,
                                                  size_t bytes, bool& cr, uint32_t* ends) {
  size_t n = 0;
  for (; stop - at >= 64; at += 64) {
    uint64_t crs = 0;
    uint64_t lfs = 0;
    line_ends::CrLfBitsAvx2(data + at, crs, lfs);
    const uint64_t mask = line_ends::EndBits(crs, lfs, cr);
    cr = (crs >> 63) != 0;
    n += AppendLineEnds(mask, PairedCrs(crs, lfs, LfAt(data, at + 64, bytes)), at, ends + n);
  }
  return n;
}
#endif

}  // namespace

void LineReader::ListLineEnds(size_t from) {
  // Up to kListBytes from `from`: whole 64-byte blocks through their masks,
  // the few bytes before end_ one by one.
  const char* data = data_;
  const size_t stop = std::min(end_, from + kListBytes);
  size_t at = from;
  bool cr = from > 0 && data[from - 1] == '\r';
#if defined(LIBRIX_X86_WIDE)
  size_t n = useAvx2_ ? ListBlocksAvx2(data, at, stop, end_, cr, ends_.get())
                      : ListBlocks(data, at, stop, end_, cr, ends_.get());
#else
  size_t n = ListBlocks(data, at, stop, end_, cr, ends_.get());
#endif
  for (; at < stop; ++at) {
    const char c = data[at];
    if (c == '\r' || (c == '\n' && !cr)) {
      const bool pair = c == '\r' && LfAt(data, at + 1, end_);
      ends_[n++] = static_cast<uint32_t>(at) | (pair ? kPairBit : 0u);
    }
    cr = c == '\r';
  }
  endCount_ = n;
  endNext_ = 0;
  listEnd_ = stop;
}

size_t LineReader::NextLineEnd(size_t from) {
  for (;;) {
    while (endNext_ < endCount_ && EndAt(endNext_) < from) ++endNext_;
    if (endNext_ < endCount_) return EndAt(endNext_);
    if (listEnd_ >= end_) return end_;
    ListLineEnds(std::max(from, listEnd_));
  }
}

char* LineReader::PlacedFor(size_t keep) {
  // A buffer smaller than a page reads too little for the copy's speed to
  // matter: its bytes stay at its start.
  if (capacity_ < kPlacedFrom) return buffer_.get();
  constexpr uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<uintptr_t>(buffer_.get());
  const uintptr_t page = (start + kPage - 1) & ~(kPage - 1);
  const uintptr_t within =
      static_cast<uintptr_t>(readPos_ - static_cast<int64_t>(keep)) & (kPage - 1);
  return buffer_.get() + (page - start) + within;
}

bool LineReader::Refill() {
  if (eof_) return false;
  const size_t keep = end_ - begin_;
  ForgetLineEnds();
  if (begin_ > 0) {
    char* const placed = PlacedFor(keep);
    std::memmove(placed, data_ + begin_, keep);
    data_ = placed;
    scanned_ = std::max(scanned_, begin_) - begin_;
    begin_ = 0;
    end_ = keep;
  }
  const size_t want = capacity_ > end_ ? capacity_ - end_ : 0;
  size_t got = 0;
  // A read error ends the file where it happened: a pass reports no DOS error.
  if (file_.Read(data_ + end_, want, got) != dos::kOk) {
    got = 0;
    readFailed_ = true;
  }
  readPos_ += static_cast<int64_t>(got);
  end_ += got;
  if (got < want) eof_ = true;
  return got > 0;
}

void LineReader::PeekOne() {
  size_t got = 0;
  if (file_.Read(data_ + end_, 1, got) != dos::kOk) {
    got = 0;
    readFailed_ = true;
  }
  readPos_ += static_cast<int64_t>(got);
  end_ += got;
  if (got == 0) eof_ = true;
}

std::string_view LineReader::ReadLineSlow(std::string_view fileName, int16_t& endFlag) {
  endFlag = -1;
  if (fileName.empty()) {
    Close();
    return {};
  }
  if (!file_.IsOpen()) {
    readFailed_ = false;
    if (platform_.OpenInput(fileName, file_) != dos::kOk) return {};
    // Two pages more than the bytes held where they are placed: room to
    // place them (PlacedFor).
    if (!buffer_ && lender_ != nullptr && lender_->buffer && lender_->capacity == capacity_) {
      buffer_ = std::move(lender_->buffer);
      ends_ = std::move(lender_->ends);
    }
    if (!buffer_) buffer_.reset(new char[capacity_ + 1 + (capacity_ < kPlacedFrom ? 0 : 2 * 4096)]);
    readPos_ = 0;
    data_ = PlacedFor(0);
    // A listing covers at most kListBytes of the bytes held (capacity_ + 1
    // at most), and writes up to 3 entries beyond its count.
    if (!ends_) ends_.reset(new uint32_t[std::min(kListBytes, capacity_ + 1) + 64]);
    begin_ = end_ = 0;
    eof_ = finalDone_ = false;
    scanned_ = 0;
    ForgetLineEnds();
    Refill();
    // An empty file has no line at all. Its size does not say so: a pipe
    // has none, however much it brings.
    if (end_ == 0 && eof_ && !readFailed_) {
      Close();
      return {};
    }
  }
  const char* data = data_;
  for (;;) {
    // Bytes before scanned_ are known to hold no line end.
    const size_t from = std::max(begin_, scanned_);
    const size_t stop = NextLineEnd(from);
    scanned_ = stop;
    if (stop < end_) {
      const std::string_view line(data + begin_, stop - begin_);
      if (data[stop] == '\n') {
        lineEndBytes_ = 1;
        begin_ = stop + 1;
        ++endNext_;
        endFlag = 0;
        return line;
      }
      if (stop + 1 < end_ || eof_) {
        const bool pair = stop + 1 < end_ && data[stop + 1] == '\n';
        lineEndBytes_ = pair ? 2 : 1;
        begin_ = stop + (pair ? 2 : 1);
        ++endNext_;
        endFlag = 0;
        return line;
      }
      // A CR in the last byte read: whether an LF follows is in the next
      // byte. A full buffer has one byte of room kept for just that.
      if (begin_ == 0 && end_ >= capacity_) {
        PeekOne();
      } else {
        Refill();
      }
      data = data_;
      continue;
    }
    if (!eof_) {
      if (begin_ == 0 && end_ >= capacity_) {
        lineEndBytes_ = 0;
        begin_ = end_;
        endFlag = 0;
        return {data, end_};
      }
      Refill();
      data = data_;
      continue;
    }
    if (finalDone_) {
      Close();
      return {};
    }
    finalDone_ = true;
    std::string_view last(data + begin_, end_ - begin_);
    last = last.substr(0, last.find('\x1A'));
    begin_ = end_;
    lineEndBytes_ = 2;
    endFlag = 0;
    return last;
  }
}

}  // namespace librix
