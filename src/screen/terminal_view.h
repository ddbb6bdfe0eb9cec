// What a terminal of a given size shows of the 80 x 25 grid. Both terminal
// backends show the grid through this, so that the in-memory one shows what
// the curses one draws.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "screen/grid.h"

namespace librix {

enum class Layout {
  kTooSmall,  // below 80 x 24: only a request to enlarge the terminal
  kCompact,   // 24 rows: grid rows 2 to 25; row 1 moves (see ViewOf)
  kFull,      // 25 rows or more: the whole grid at the top-left corner
};

// The layout for a terminal of `columns` x `lines`.
Layout LayoutFor(int columns, int lines);

// The request shown on a terminal too small for the grid.
std::string EnlargeRequest(int columns, int lines);

using ViewLine = std::array<Cell, kScreenCols>;

// The lines the terminal shows in `layout` (none when it is too small). The
// compact layout shows grid rows 2 to 25; of row 1 it keeps the scan
// counters, "Item" and the entry number (columns 2 to 10) and "Rec" and the
// line count (columns 69 to 79), on its first line: "Rec" in its own columns,
// which row 2 leaves free, and "Item" from column 14, over the function-key
// label there, which is blanked whole. Once the counters are gone from row 1
// the line is row 2 again.
std::vector<ViewLine> ViewOf(const Grid& grid, Layout layout);

// The terminal line (0-based) that shows grid row `row` (row 1 in the compact
// layout: the first line).
int LineOfRow(int row, Layout layout);

// The title on row 1, between the scan counters, without its blanks: what the
// compact layout puts into the window title (CP437).
std::string TitleOf(const Grid& grid);

}  // namespace librix
