// The buffered line reader behind every pass over a catalog, and behind the
// printing of a report file.
//
// A catalog's lines end in CR LF; LF alone and CR alone end lines too (a CR
// followed by LF is one line end, a CR followed by anything else ends the line
// by itself and the next byte starts the next line). The bytes after the last
// line end form one final line, cut at its first ^Z; so a file that ends with
// a line end (with or without a ^Z after it) delivers one extra empty line
// before the end, and a last line without a line end is delivered whole. An
// empty file, or one that cannot be opened, delivers no line at all. A line
// longer than the buffer is delivered in buffer-sized pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/platform.h"

namespace librix {

namespace line_reader_detail {
// The flag of a listed line end that is a CR with an LF after it.
inline constexpr uint32_t kPairBit = uint32_t{1} << 31;
}  // namespace line_reader_detail

// Memory a reader reads with, lent to one reader after another: a thread
// that reads catalog after catalog makes it once, where making and freeing it
// for each catalog maps and unmaps pages, which stalls the reads of every
// other thread of the process.
struct ReaderRoom {
  size_t capacity = 0;  // the buffer size it was made for
  std::unique_ptr<char[]> buffer;
  std::unique_ptr<uint32_t[]> ends;
};

class LineReader {
 public:
  static constexpr size_t kBufferBytes = 256 * 1024;

  // `bufferBytes` (at least 4) is the size of the buffer taken while a file
  // is open; tests use small ones to reach the chunk boundaries.
  explicit LineReader(Platform& platform, size_t bufferBytes = kBufferBytes);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader() { GiveBackRoom(); }

  // Reads with `room`'s memory when it was made for this reader's buffer
  // size: taken at the next open, given back when the file is closed (or the
  // reader ends). Null: the reader makes its own.
  void BorrowRoom(ReaderRoom* room) { lender_ = room; }

  // The next line of `fileName` without its line end, endFlag 0; once the
  // file is exhausted the reader closes and returns an empty text with
  // endFlag -1. The name is read only by the first call after the reader was
  // closed; an empty name closes the reader (endFlag -1). The text stays
  // valid until the next call. Opening or reading failures look like the end.
  std::string_view ReadLine(std::string_view fileName, int16_t& endFlag) {
    // Most lines end at the next listed line end, with the byte after it in
    // the buffer: those are cut here, every other case in ReadLineSlow.
    std::string_view line;
    if (!fileName.empty() && TakeBufferedLine(line)) {
      endFlag = 0;
      return line;
    }
    return ReadLineSlow(fileName, endFlag);
  }

  // The next line as ReadLine would deliver it, but only if it is already
  // whole in the buffer and does not start with `first`; otherwise false,
  // and nothing is taken. A pass that only counts lines up to the next one
  // of interest takes them this way.
  bool TakeBufferedLineUnless(char first, std::string_view& line) {
    if (begin_ < end_ && data_[begin_] == first) return false;
    return TakeBufferedLine(line);
  }

  // What the latest line counts in byte positions beyond its length: 2 for
  // CR LF and for the final line (as if it had its CR LF), 1 for LF or CR
  // alone, 0 for a piece of a line longer than the buffer.
  int LineEndBytes() const { return lineEndBytes_; }

  // The bytes held from the start of the next line on, as they stand until
  // the next ReadLine.
  std::string_view Buffered() const { return std::string_view(data_ + begin_, end_ - begin_); }
  // Passes over the first `n` bytes held, which must be whole lines ending
  // right before a byte held that starts a line, as if ReadLine had delivered
  // them: the next line starts after them. Never reads, so the reads of the
  // pass stay the ones that delivering the lines would have made (the same
  // offsets and sizes: they depend only on where the next line starts).
  void SkipBuffered(size_t n) {
    begin_ += n;
    scanned_ = begin_;
  }
  // The buffer's size: a line that long without a line end comes in pieces.
  size_t capacity() const { return capacity_; }

  // Readies the reader for another file with a buffer of `bufferBytes`
  // (at least 4), closing the one open. The buffer and the list of line ends
  // are kept from then on, Close included, and made anew only for another
  // size: a taker that passes over file after file makes its room once.
  void Reopen(size_t bufferBytes);

  bool IsOpen() const { return file_.IsOpen(); }
  // Whether the last file ended because a read failed rather than at its
  // end: a pass that must see every line (an index build) asks.
  bool ReadFailed() const { return readFailed_; }
  void Close();
  // Lists line ends 32 bytes at a time where the processor can (the
  // default), or 16 at a time; tests compare the two.
  void UseWideCompare(bool on);

 private:
  // The next line, if it ends at the next listed line end and the byte after
  // that end is in the buffer: then the list's flag says whether it is CR LF.
  bool TakeBufferedLine(std::string_view& line) {
    if (endNext_ >= endCount_) return false;
    const uint32_t listed = ends_[endNext_];
    const size_t stop = listed & ~line_reader_detail::kPairBit;
    if (stop < begin_ || stop + 1 >= end_) return false;
    line = std::string_view(data_ + begin_, stop - begin_);
    const size_t endBytes = (listed & line_reader_detail::kPairBit) != 0 ? 2 : 1;
    lineEndBytes_ = static_cast<int>(endBytes);
    begin_ = stop + endBytes;
    scanned_ = stop;
    ++endNext_;
    return true;
  }
  std::string_view ReadLineSlow(std::string_view fileName, int16_t& endFlag);
  // Keeps the unfinished line, reads more behind it; false at the end.
  bool Refill();
  // Where bytes go that are followed by the file offset readPos_ after
  // `keep` bytes, in page terms (see data_).
  char* PlacedFor(size_t keep);
  // Reads the one byte after a CR that ends a full buffer.
  void PeekOne();
  // The first CR or LF at or after `from` in the buffer, or end_.
  size_t NextLineEnd(size_t from);
  // Lists the line ends of the bytes from `from` on (a stretch of them).
  void ListLineEnds(size_t from);
  // Hands buffer_ and ends_ to the lender, if there is one.
  void GiveBackRoom();
  // A refill moves the bytes: the list no longer holds.
  void ForgetLineEnds() { endCount_ = endNext_ = listEnd_ = 0; }
  // The position of listed line end k, without its pair flag.
  size_t EndAt(size_t k) const { return ends_[k] & ~line_reader_detail::kPairBit; }

  Platform& platform_;
  size_t capacity_;
  InputFile file_;
  // Exists only while a file is open (or, once Reopen was called, from the
  // first open on), and is left uninitialised: a byte of it is read only
  // after a read of the current file has written it (end_ bounds every
  // scan), so an open costs no fill of the whole buffer, only the pages a
  // file's bytes reach.
  std::unique_ptr<char[]> buffer_;
  bool keepsRoom_ = false;  // Close keeps buffer_ and ends_ (Reopen)
  ReaderRoom* lender_ = nullptr;
  // Where the held bytes start in buffer_: placed at each refill so that the
  // read's target lies at the same place in its page as the file offset it
  // reads (the kernel's copy runs at a third of its speed when the target is
  // a few bytes past the source in the page).
  char* data_ = nullptr;
  int64_t readPos_ = 0;      // the file offset of the next read
  size_t begin_ = 0;         // where the next line starts
  size_t end_ = 0;           // bytes in the buffer
  bool eof_ = false;         // the whole file has been read
  bool readFailed_ = false;  // a read failed, and the file was taken as ended there
  bool finalDone_ = false;   // the final line has been delivered
  size_t scanned_ = 0;       // no line end lies in [begin_, scanned_)
  int lineEndBytes_ = 2;
  // The positions of the CRs and LFs of the buffer up to listEnd_ (from where
  // the list was last made), in order; ends_[endNext_] is the next one unused.
  // A CR that an LF follows carries kPairBit, so that cutting the line reads
  // no byte of the buffer.
  // Catalog lines are short, so finding them in bulk saves a search a line.
  static constexpr size_t kListBytes = 4096;
  // The smallest buffer whose reads PlacedFor places.
  static constexpr size_t kPlacedFrom = 4096;
  // Written from the start at every listing, read only below endCount_: as
  // buffer_, not filled at the open.
  std::unique_ptr<uint32_t[]> ends_;
  size_t endCount_ = 0;
  size_t endNext_ = 0;
  size_t listEnd_ = 0;
  bool useAvx2_ = false;  // the processor lists line ends 32 bytes at a time
};

}  // namespace librix
