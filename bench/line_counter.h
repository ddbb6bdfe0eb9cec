// Counting a catalog's lines without cutting them: for any stretch of the
// file, exactly the line count, byte position and header lines that the
// line-by-line pass (the line reader, then the per-line counting) reaches over
// it, 64 bytes at a time.
//
// The lines are the line reader's: a line ends at CR LF, at LF alone or at CR
// alone (a CR at the end of what has been fed waits for the next byte, as the
// reader peeks at it); a line of `pieceBytes` bytes without a line end (the
// reader's buffer) is delivered as a piece of that many bytes and the rest
// goes on as the next line; the bytes after the last line end are one final
// line, cut at its first ^Z, that counts its length plus 2; a file that gives
// no byte has no line at all. A header line is a line whose first byte is "[".
//
// What the pass counts for a delivered line: lineCount + 1, and bytePos + its
// length + its line end's bytes (2 for CR LF, 1 for LF or CR alone, 0 for a
// piece, 2 for the final line). For every line but the final one that is the
// line's bytes in the file, so bytePos is the file offset of the next line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "catalog/line_ends.h"
#include "catalog/line_reader.h"

namespace librix {

// A header line: where it starts and which line it is.
struct HeaderMark {
  int64_t offset = -1;  // its byte offset: the pass's bytePos before it (-1: no such line)
  int64_t line = 0;     // its line number: the pass's lineCount once it is counted
};

// What the pass has counted over the lines delivered so far.
struct LineTally {
  int64_t lines = 0;    // lineCount
  int64_t bytePos = 0;  // bytePos: the offset of the next line
  int64_t headers = 0;  // header lines among them (header lines parsed: the entry number)
  // The latest header line delivered and the one before it: the entry in
  // progress begins at `last`, the entry finished last at `previous`.
  HeaderMark last;
  HeaderMark previous;
};

class LineCounter {
 public:
  static constexpr int64_t kNoStop = std::numeric_limits<int64_t>::max();

  // Counting from the top of a file; `pieceBytes` is the buffer of the line
  // reader whose lines are counted.
  explicit LineCounter(size_t pieceBytes = LineReader::kBufferBytes);
  // Counting on from a line start that the pass has reached with `at`
  // counted (at.bytePos is the file offset of the next byte fed); the file is
  // taken as having given bytes already.
  LineCounter(size_t pieceBytes, const LineTally& at);

  // Counts on through `bytes`, the next bytes of the file. Returns how many of
  // them it took: all, unless lineCount reached `stopAtLine`; then it stops at
  // the start of the next line (having taken that line's whole line end), and
  // the caller feeds the rest later. Lines of the bytes taken are counted
  // once they are whole: a CR as the last byte taken waits for the next byte.
  size_t Feed(std::string_view bytes, int64_t stopAtLine = kNoStop);
  // The next byte of the file starts a line (the caller knows: it is a "["
  // after a line end, or the bytes fed were whole lines). A CR waiting for its
  // next byte ends its line alone. False when the bytes fed end inside a
  // line: the caller's stretch did not end at a line end.
  bool LineStartsHere();
  // The file ends after the bytes fed (`readFailed`: because a read failed,
  // which the reader takes as the end but not as an empty file): the final
  // line is counted. Feed takes nothing after it.
  void Finish(bool readFailed = false);

  const LineTally& tally() const { return tally_; }
  // Whether the bytes fed end at a line start (no line begun, no CR waiting).
  bool AtLineStart() const { return !crPending_ && lineStart_ == pos_; }
  // Every header line from now on is appended to `marks` as well (nullptr:
  // none, the default). The caller empties it when it likes.
  void RecordMarks(std::vector<HeaderMark>* marks) { marks_ = marks; }
  // Counts 32 bytes a compare where the processor can (the default), or 16;
  // tests compare the two.
  void UseWideCompare(bool on);

 private:
  // One more line delivered (a header line that began it is counted now).
  void Line();
  // The header line at `offset`, line number `line`, delivered.
  void Header(int64_t offset, int64_t line);
  // Whole blocks from p[i] on, as far as they can be counted by masks; where
  // it stopped.
  size_t Blocks(const char* p, size_t i, size_t n, int64_t stop);
  size_t NarrowBlocks(const char* p, size_t i, size_t n, int64_t stop);
  size_t WideBlocks(const char* p, size_t i, size_t n, int64_t stop);

  size_t pieceBytes_;
  LineTally tally_;
  int64_t pos_ = 0;             // file offset of the next byte to be fed
  int64_t lineStart_ = 0;       // file offset where the line now being read begins
  int64_t ctrlZ_ = -1;          // the first ^Z at or after lineStart_ fed so far, if any
  bool crPending_ = false;      // the last byte fed is a CR that waits for the next one
  bool headerPending_ = false;  // the line now being read is a header line,
  int64_t pendingOffset_ = 0;   // which starts here
  bool anyByte_ = false;
  bool finished_ = false;
  bool wide_ = false;
  std::vector<HeaderMark>* marks_ = nullptr;
};

}  // namespace librix
