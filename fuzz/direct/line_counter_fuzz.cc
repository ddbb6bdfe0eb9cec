// Counting a catalog's lines without cutting them, over any bytes fed in any
// stretches: the line count, the byte position and every header line must be
// exactly those of the line-by-line pass (the lines of the fuzz targets' own
// model of the line reader, pieces of lines longer than its buffer
// included), both ways of comparing; a stop at some line takes exactly the
// bytes up to the next line's start, and counting goes on from there, in the
// same counter or in a new one started where the first stopped.
//
// The input: a byte choosing the piece size and the compare; a byte giving
// the line to stop at (0: none); two bytes whose nibbles give the lengths of
// the stretches fed; then the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalog_lines.h"
#include "check.h"
#include "line_counter.h"

namespace {

using librix::fuzz::Line;
using librix::fuzz::Require;

constexpr std::array<size_t, 8> kPieces = {4,  5,  7,    63,
                                           64, 65, 4096, librix::LineReader::kBufferBytes};
constexpr std::array<size_t, 16> kStretches = {1,  2,  3,  7,   31,  32,  33,   63,
                                               64, 65, 66, 127, 128, 129, 4096, 1 << 20};

struct Expected {
  std::vector<librix::HeaderMark> marks;  // every header line
  std::vector<int64_t> ends;              // bytePos after each line
};

LIBRIX_FUZZ_CHECKER void Model(const std::vector<Line>& lines, Expected& e) {
  e.marks.clear();
  e.ends.clear();
  int64_t pos = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].first() == '[') e.marks.push_back({pos, static_cast<int64_t>(i) + 1});
    pos += lines[i].counted;
    e.ends.push_back(pos);
  }
}

LIBRIX_FUZZ_CHECKER void CheckTally(const librix::LineTally& t, const Expected& e, size_t lines,
                                    size_t marks) {
  Require(t.lines == static_cast<int64_t>(lines), "the line count is the pass's");
  Require(t.bytePos == (lines == 0 ? 0 : e.ends[lines - 1]), "the byte position is the pass's");
  Require(t.headers == static_cast<int64_t>(marks), "the header lines are the pass's");
  const librix::HeaderMark none;
  const librix::HeaderMark& last = marks >= 1 ? e.marks[marks - 1] : none;
  const librix::HeaderMark& previous = marks >= 2 ? e.marks[marks - 2] : none;
  Require(t.last.offset == last.offset && t.last.line == last.line,
          "the latest header line is the pass's");
  Require(t.previous.offset == previous.offset && t.previous.line == previous.line,
          "the header line before it is the pass's");
}

LIBRIX_FUZZ_CHECKER bool SameMarks(const std::vector<librix::HeaderMark>& a,
                                   const std::vector<librix::HeaderMark>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].offset != b[i].offset || a[i].line != b[i].line) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace librix;
  if (size < 4) return 0;
  const std::string_view file(reinterpret_cast<const char*>(data + 4), size - 4);
  const size_t piece = kPieces[data[0] & 7];
  const bool wide = (data[0] & 8) != 0;
  const bool restartInNew = (data[0] & 16) != 0;
  const int64_t stopAt = data[1];
  const uint16_t stretchBits = static_cast<uint16_t>(data[2] | (data[3] << 8));

  static std::vector<Line> lines;
  static Expected want;
  fuzz::SplitLines(file, piece, lines);
  Model(lines, want);

  LineCounter counter(piece);
  counter.UseWideCompare(wide);
  std::vector<HeaderMark> marks;
  counter.RecordMarks(&marks);
  LineCounter* current = &counter;
  LineCounter resumed(piece);  // where the first stopped, when the input asks
  std::vector<HeaderMark> resumedMarks;
  size_t marksBefore = 0;  // header lines counted by the first before the stop
  bool stopped = stopAt == 0;
  size_t at = 0;
  for (int k = 0; at < file.size(); k = (k + 1) % 4) {
    const size_t n = std::min(kStretches[(stretchBits >> (4 * k)) & 15], file.size() - at);
    const size_t taken = current->Feed(file.substr(at, n), stopped ? LineCounter::kNoStop : stopAt);
    Require(taken <= n, "a feed takes no more than it is given");
    at += taken;
    if (taken == n) continue;
    // Stopped: at the start of the line after line stopAt, its line end taken.
    Require(!stopped, "a feed without a stop takes everything");
    stopped = true;
    Require(static_cast<size_t>(stopAt) < lines.size() && current->tally().lines == stopAt &&
                static_cast<int64_t>(at) == want.ends[static_cast<size_t>(stopAt) - 1],
            "a stop comes right after the line asked for");
    Require(current->AtLineStart() && current->LineStartsHere(),
            "a stop is at the start of a line");
    marksBefore = marks.size();
    CheckTally(current->tally(), want, static_cast<size_t>(stopAt), marksBefore);
    if (restartInNew) {
      resumed = LineCounter(piece, current->tally());
      resumed.UseWideCompare(wide);
      resumed.RecordMarks(&resumedMarks);
      current = &resumed;
    }
  }
  current->Finish();
  Require(current->Feed("x") == 0, "nothing is taken after the end");
  CheckTally(current->tally(), want, lines.size(), want.marks.size());
  // The header lines of the first counter up to its stop, then those of the
  // one that went on from there.
  if (current == &resumed) {
    Require(marks.size() == marksBefore, "the first counter counted nothing after its stop");
    marks.insert(marks.end(), resumedMarks.begin(), resumedMarks.end());
  }
  Require(SameMarks(marks, want.marks), "every header line is recorded, in order");
  return 0;
}
