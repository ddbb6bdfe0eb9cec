#include "screen/terminal_view.h"

#include "platform/cp437.h"

namespace librix {
namespace {

constexpr int kCompactLines = 24;

// The parts of row 1 that a scan writes (as ScanRows::Clear blanks them), and
// where the compact layout shows them on its first line.
struct CounterField {
  int first, last;  // columns on row 1
  int shownAt;      // first column on the first line
};
constexpr std::array<CounterField, 2> kCounterFields = {{
    {1, 11, 13},   // " Item" and the entry number: from column 14, past "Lib:" and its number
    {69, 79, 69},  // "Rec" and the line count: where they are
}};
constexpr int kTitleFirst = 12;
constexpr int kTitleLast = 68;

bool Blank(const Cell& cell) { return cell.ch == ' ' || cell.ch == 0; }

ViewLine RowOf(const Grid& grid, int row) {
  ViewLine line;
  for (int c = 1; c <= kScreenCols; ++c) line[c - 1] = grid.At(row, c);
  return line;
}

// The first line of the compact layout: row 2 with the counters of row 1.
ViewLine CompactFirstLine(const Grid& grid) {
  ViewLine line = RowOf(grid, 2);
  for (const CounterField& field : kCounterFields) {
    bool used = false;
    for (int c = field.first; c <= field.last; ++c) used = used || !Blank(grid.At(1, c));
    if (!used) continue;
    const int from = field.shownAt - 1;  // 0-based
    const int to = from + (field.last - field.first);
    for (int i = 0; i <= to - from; ++i) line[from + i] = grid.At(1, field.first + i);
    // A label the counters cut into is blanked whole, never shown in part.
    for (int i = to + 1; i < kScreenCols && !Blank(line[i]); ++i) line[i].ch = ' ';
    for (int i = from - 1; i >= 0 && !Blank(line[i]); --i) line[i].ch = ' ';
  }
  return line;
}

}  // namespace

Layout LayoutFor(int columns, int lines) {
  if (columns < kScreenCols || lines < kCompactLines) return Layout::kTooSmall;
  return lines == kCompactLines ? Layout::kCompact : Layout::kFull;
}

std::string EnlargeRequest(int columns, int lines) {
  return "Please enlarge the terminal to 80 x 24 (now " + std::to_string(columns) + " x " +
         std::to_string(lines) + ").";
}

ViewOrigin OriginFor(int columns, int lines, Layout layout) {
  ViewOrigin origin;
  if (layout == Layout::kTooSmall) return origin;
  origin.col = (columns - kScreenCols) / 2;
  if (layout == Layout::kFull) origin.line = (lines - kScreenRows) / 2;
  return origin;
}

std::vector<ViewLine> ViewOf(const Grid& grid, Layout layout) {
  std::vector<ViewLine> lines;
  switch (layout) {
    case Layout::kTooSmall:
      break;
    case Layout::kCompact:
      lines.push_back(CompactFirstLine(grid));
      for (int r = 3; r <= kScreenRows; ++r) lines.push_back(RowOf(grid, r));
      break;
    case Layout::kFull:
      for (int r = 1; r <= kScreenRows; ++r) lines.push_back(RowOf(grid, r));
      break;
  }
  return lines;
}

int LineOfRow(int row, Layout layout) {
  if (layout == Layout::kCompact) return row <= 2 ? 0 : row - 2;
  return row - 1;
}

std::string TitleOf(const Grid& grid) {
  std::string title = grid.RowBytes(1).substr(kTitleFirst - 1, kTitleLast - kTitleFirst + 1);
  const size_t first = title.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

std::string WindowTitleOf(const Grid& grid, std::string_view directory) {
  const std::string title = TitleOf(grid);
  if (title.empty()) return {};
  std::string text = Cp437ToUtf8Glyphs(title);
  if (!directory.empty()) text += " - " + std::string(directory);
  return text;
}

TerminalRequest RequestOf(unsigned ch, int suspendCharacter) {
  if (suspendCharacter >= 0 && ch == static_cast<unsigned>(suspendCharacter)) {
    return TerminalRequest::kSuspend;
  }
  if (ch == kCtrlL) return TerminalRequest::kRepaint;
  return TerminalRequest::kNone;
}

}  // namespace librix
