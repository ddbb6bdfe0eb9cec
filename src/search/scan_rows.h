// Rows 1 and 2 while a pass over a catalog runs: "Item" with the number of
// the entry being read, "Rec" with the line count, "Lib:" with the library
// of the entry finished last, all from the cursor's progress.
#pragma once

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

}  // namespace librix
