// The 80 x 25 cell grid that every screen is painted into. Rows and columns
// are 1-based in every interface, as the screens are laid out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/attributes.h"

namespace librix {

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct Cell {
  uint8_t ch = ' ';
  Attr attr = 0x07;
  bool operator==(const Cell&) const = default;
};

struct CursorState {
  int row = 1;
  int col = 1;
  bool visible = false;
  bool operator==(const CursorState&) const = default;
};

class Grid {
 public:
  Grid();

  const Cell& At(int row, int col) const { return cells_[Index(row, col)]; }
  Cell& At(int row, int col) { return cells_[Index(row, col)]; }

  // Writes the bytes of `text` into consecutive cells from (row, col), running
  // on into the next row after column 80; cells past row 25 are discarded.
  void Write(std::string_view text, int row, int col, Attr attr);

  // Blanks every cell of the window; KeepAttr keeps each cell's attribute.
  void Clear(int top, int left, int bottom, int right, Attr attr);

  // The 80 CP437 bytes of a row.
  std::string RowBytes(int row) const;
  // A row as UTF-8 glyphs, for tests and dumps.
  std::string RowText(int row) const;
  // The whole grid as 25 UTF-8 lines joined by '\n'.
  std::string Dump() const;

  bool operator==(const Grid&) const = default;

 private:
  static int Index(int row, int col) { return (row - 1) * kScreenCols + (col - 1); }
  std::array<Cell, kScreenRows * kScreenCols> cells_;
};

}  // namespace librix
