#include "catalog/line_reader.h"

#include <algorithm>
#include <cstring>

namespace librix {

LineReader::LineReader(Platform& platform, size_t bufferBytes)
    : platform_(platform), capacity_(std::max<size_t>(bufferBytes, 4)) {}

void LineReader::Close() {
  file_.Close();
  std::vector<char>().swap(buffer_);
  begin_ = end_ = 0;
}

size_t LineReader::Next(char c, size_t& found, size_t& scannedTo) const {
  if (found != kNone && found >= begin_) return found;
  // Nothing at all of `c` lies in [begin_, scannedTo): search only beyond.
  const size_t from = std::max(begin_, scannedTo);
  const void* hit = from < end_ ? std::memchr(buffer_.data() + from, c, end_ - from) : nullptr;
  if (hit == nullptr) {
    found = kNone;
    scannedTo = end_;
  } else {
    found = static_cast<size_t>(static_cast<const char*>(hit) - buffer_.data());
    scannedTo = found + 1;
  }
  return found;
}

bool LineReader::Refill() {
  if (eof_) return false;
  const size_t keep = end_ - begin_;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, keep);
    auto shift = [&](size_t& found, size_t& scannedTo) {
      found = (found != kNone && found >= begin_) ? found - begin_ : kNone;
      scannedTo = std::max(scannedTo, begin_) - begin_;
    };
    shift(cr_, crScanned_);
    shift(lf_, lfScanned_);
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
    cr_ = lf_ = kNone;
    crScanned_ = lfScanned_ = 0;
    Refill();
  }
  const char* data = buffer_.data();
  for (;;) {
    const size_t cr = Next('\r', cr_, crScanned_);
    const size_t lf = Next('\n', lf_, lfScanned_);
    const size_t stop = std::min(cr, lf);
    if (stop != kNone) {
      const std::string_view line(data + begin_, stop - begin_);
      if (stop == lf) {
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
