// Rows 1 and 2 while a pass over a catalog runs: "Item" with the number of
// the entry being read, "Rec" with the line count, "Lib:" with the library
// of the entry finished last, all from the cursor's progress.
#pragma once

#include <algorithm>
#include <cstdint>

#include "catalog/entry_cursor.h"
#include "screen/attributes.h"
#include "screen/screen.h"

namespace librix {

class ScanRows {
 public:
  // Shows the labels.
  ScanRows(Screen& screen, const AttributeRoles& attr);

  // Paints what moved since the last call: the counters as they stood at the
  // latest multiple of PassProgress::kCounterStride lines, and the library of
  // the entry finished last. A pass calls it at every tick, before the poll
  // or refresh that may send the grid to the terminal: in between, the grid
  // is seen by no one.
  void Update(const PassProgress& progress) {
    if (progress.shownLines != seenLines_ || progress.finished != paintedFinished_) Paint(progress);
  }
  // The counters as they stand now: before an entry is shown and at the end.
  void Exact(const PassProgress& progress);
  // Labels and counters to blanks.
  void Clear();

 private:
  void Paint(const PassProgress& progress);
  void PaintCounters(int64_t lines, int64_t entry);

  Screen& screen_;
  const AttributeRoles& attr_;
  int64_t seenLines_ = 0;        // the snapshot of the counters painted last
  int64_t paintedFinished_ = 0;  // the entry whose library was painted last
};

// How many of the per-line calls of a long loop (Screen::PollKey,
// Screen::Refresh) a tick stands for: one for every `tickLines` lines
// counted since the tick before, at least one. A stretch that the cursor
// passed over in bulk stands for all of its lines, so that the keyboard and
// the clock are looked at as often in time as by a pass that reads them all.
class TickCalls {
 public:
  explicit TickCalls(uint32_t tickLines) : tickLines_(tickLines) {}
  uint32_t At(const PassProgress& progress) {
    const int64_t lines = progress.lines - lines_;
    lines_ = progress.lines;
    return static_cast<uint32_t>(
        std::clamp<int64_t>(lines / tickLines_, 1, int64_t{Screen::kClockStride}));
  }

 private:
  int64_t tickLines_;
  int64_t lines_ = 0;
};

}  // namespace librix
