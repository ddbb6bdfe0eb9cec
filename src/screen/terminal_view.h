// What a terminal of a given size shows of the 80 x 25 grid. Both terminal
// backends show the grid through this, so that the in-memory one shows what
// the curses one draws.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screen/grid.h"

namespace librix {

enum class Layout {
  kTooSmall,  // below 80 x 24: only a request to enlarge the terminal
  kCompact,   // 24 rows: grid rows 2 to 25; row 1 moves (see ViewOf)
  kFull,      // 25 rows or more: the whole grid, in the middle of a larger terminal
};

// Where the layout's lines begin on the terminal (0-based): a terminal wider
// than 80 columns or taller than 25 lines shows the grid in its middle, the
// border left in the terminal's own background; the compact layout uses
// every line it has.
struct ViewOrigin {
  int line = 0;
  int col = 0;
  bool operator==(const ViewOrigin&) const = default;
};
ViewOrigin OriginFor(int columns, int lines, Layout layout);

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

// The title on row 1, between the scan counters, without its blanks (CP437).
std::string TitleOf(const Grid& grid);

// What the window title says (UTF-8): the row-1 title, which the compact
// layout does not show, and the catalog directory; empty while row 1 has no
// title (the window keeps the title it had).
std::string WindowTitleOf(const Grid& grid, std::string_view directory);

// What a terminal does itself with a byte of the keyboard, before any screen
// sees it.
enum class TerminalRequest {
  kNone,     // a key for the screens
  kSuspend,  // the terminal's suspend character: stop, as at the shell's Ctrl-Z
  kRepaint,  // Ctrl-L: the terminal cleared and the whole grid drawn again
};
constexpr int kNoSuspendCharacter = -1;
constexpr unsigned char kCtrlL = 0x0C;
TerminalRequest RequestOf(unsigned ch, int suspendCharacter);

}  // namespace librix
