/*
 * Paints the counters and the library name in fixed columns of rows 1 and 2, repainting only when
 * the progress differs from what seenLines_ and paintedFinished_ remember. The constructor puts up
 * the labels, and Clear blanks them together with the counters.
 */
#include "search/scan_rows.h"

#include <array>
#include <string>
#include <string_view>

#include "catalog/numbers.h"

namespace librix {

ScanRows::ScanRows(Screen& screen, const AttributeRoles& attr) : screen_(screen), attr_(attr) {
  screen_.PrintAt("Item", 1, 2, attr_.NormalAttr);
  screen_.PrintAt("Rec", 1, 69, attr_.NormalAttr);
  screen_.PrintAt("Lib:", 2, 2, attr_.NormalAttr);
}

// A negative entry number leaves the figure after "Item" as it is; the line count is painted
// regardless.
void ScanRows::PaintCounters(int64_t lines, int64_t entry) {
  std::array<char, 8> count;
  FormatNumberInto(count, lines);
  screen_.PrintAt(std::string_view(count.data(), count.size()), 1, 72, attr_.BrightAttr);
  if (entry >= 0) {
    std::array<char, 5> number;
    FormatNumberInto(number, entry);
    screen_.PrintAt(std::string_view(number.data(), number.size()), 1, 6, attr_.BrightAttr);
  }
}

void ScanRows::Paint(const PassProgress& p) {
  // A new snapshot every kCounterStride lines; the exact figures painted
  // before an entry stay until then.
  if (p.shownLines != seenLines_) {
    PaintCounters(p.shownLines, p.shownEntry);
    seenLines_ = p.shownLines;
  }
  if (p.finished != paintedFinished_) {
    screen_.PrintAt(std::string_view(p.library.data(), p.library.size()), 2, 9, attr_.BrightAttr);
    paintedFinished_ = p.finished;
  }
}

void ScanRows::Exact(const PassProgress& p) {
  // Update comes first so that seenLines_ matches the current snapshot; later Updates then leave
  // the exact figures standing until the snapshot moves.
  Update(p);
  PaintCounters(p.lines, p.storedEntry);
}

void ScanRows::Clear() {
  const std::string blanks(11, ' ');
  screen_.PrintAt(blanks, 1, 1, attr_.NormalAttr);
  screen_.PrintAt(blanks, 1, 69, attr_.NormalAttr);
  screen_.PrintAt(blanks, 2, 1, attr_.NormalAttr);
}

}  // namespace librix
