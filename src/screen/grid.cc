/*
 * Keeps the screen as one flat array of cells, changed by writing text or blanking windows and
 * read back row by row as raw bytes or UTF-8.
 */
#include "screen/grid.h"

#include "platform/cp437.h"

namespace librix {

Grid::Grid() { cells_.fill(Cell{}); }

void Grid::Write(std::string_view text, int row, int col, Attr attr) {
  // The column needs its own check because Index would turn column 81 into column 1 of the next
  // row; a row past 25 is caught in the loop.
  if (row < 1 || col < 1 || col > kScreenCols) return;
  int index = Index(row, col);
  for (char c : text) {
    // From (25, 79) the index starts at 1998, so two bytes land and the third is dropped.
    if (index >= kScreenRows * kScreenCols) return;
    cells_[index++] = Cell{static_cast<uint8_t>(c), attr};
  }
}

void Grid::Clear(int top, int left, int bottom, int right, Attr attr) {
  if (top < 1) top = 1;
  if (left < 1) left = 1;
  if (bottom > kScreenRows) bottom = kScreenRows;
  if (right > kScreenCols) right = kScreenCols;
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      Cell& cell = At(r, c);
      cell.ch = ' ';
      if (attr != KeepAttr) cell.attr = attr;
    }
  }
}

std::string Grid::RowBytes(int row) const {
  std::string out(kScreenCols, ' ');
  for (int c = 1; c <= kScreenCols; ++c) out[c - 1] = static_cast<char>(At(row, c).ch);
  return out;
}

std::string Grid::RowText(int row) const { return Cp437ToUtf8Glyphs(RowBytes(row)); }

std::string Grid::Dump() const {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    out += RowText(r);
    if (r < kScreenRows) out += '\n';
  }
  return out;
}

}  // namespace librix
