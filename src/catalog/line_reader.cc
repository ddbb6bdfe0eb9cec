#include "catalog/line_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace librix {

LineReader::LineReader(Platform& platform, size_t bufferBytes)
    : platform_(platform), capacity_(std::max<size_t>(bufferBytes, 4)) {}

void LineReader::Close() {
  file_.Close();
  std::vector<char>().swap(buffer_);
  begin_ = end_ = 0;
}

namespace {

// The first CR or LF in [p, end), or end. Catalog lines are short, so this
// is the reader's hot loop: 16 bytes at a time where the machine allows.
const char* FindLineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (p < end && *p != '\r' && *p != '\n') ++p;
  return p;
}

}  // namespace

bool LineReader::Refill() {
  if (eof_) return false;
  const size_t keep = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, keep);
    scanned_ = std::max(scanned_, begin_) - begin_;
    begin_ = 0;
    end_ = keep;
  }
  const size_t want = capacity_ > end_ ? capacity_ - end_ : 0;
  size_t got = 0;
  // A read error ends the file where it happened: a pass reports no DOS error.
  if (file_.Read(buffer_.data() + end_, want, got) != dos::kOk) got = 0;
  end_ += got;
  if (got < want) eof_ = true;
  return got > 0;
}

void LineReader::PeekOne() {
  size_t got = 0;
  if (file_.Read(buffer_.data() + end_, 1, got) != dos::kOk) got = 0;
  end_ += got;
  if (got == 0) eof_ = true;
}

std::string_view LineReader::ReadLine(std::string_view fileName, int16_t& endFlag) {
  endFlag = -1;
  if (fileName.empty()) {
    Close();
    return {};
  }
  if (!file_.IsOpen()) {
    if (platform_.OpenInput(fileName, file_) != dos::kOk) return {};
    if (file_.Size() == 0) {
      Close();
      return {};
    }
    buffer_.assign(capacity_ + 1, '\0');
    begin_ = end_ = 0;
    eof_ = finalDone_ = false;
    scanned_ = 0;
    Refill();
  }
  const char* data = buffer_.data();
  for (;;) {
    // Bytes before scanned_ are known to hold no line end.
    const size_t from = std::max(begin_, scanned_);
    const size_t stop = static_cast<size_t>(FindLineEnd(data + from, data + end_) - data);
    scanned_ = stop;
    if (stop < end_) {
      const std::string_view line(data + begin_, stop - begin_);
      if (data[stop] == '\n') {
        lineEndBytes_ = 1;
        begin_ = stop + 1;
        endFlag = 0;
        return line;
      }
      if (stop + 1 < end_ || eof_) {
        const bool pair = stop + 1 < end_ && data[stop + 1] == '\n';
        lineEndBytes_ = pair ? 2 : 1;
        begin_ = stop + (pair ? 2 : 1);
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
      data = buffer_.data();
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
      data = buffer_.data();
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
