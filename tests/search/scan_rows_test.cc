// Rows 1 and 2 while a pass runs: the labels, the counters and the library,
// painted from the cursor's progress.
#include "search/scan_rows.h"

#include <gtest/gtest.h>

#include "catalog/dates.h"
#include "catalog/line_cursor.h"
#include "screen/memory_terminal.h"
#include "support/flow.h"

namespace librix {
namespace {

TEST(ScanRowsTest, CountersAndLibraryOfAPass) {
  test::TempDir dir;
  dir.Write("T.CAT", test::CrLf({"[70000,1001]    Lib: 12",
                                 "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91"}));
  Platform platform(dir.path());
  MemoryTerminal term;
  Screen screen(term);
  const AttributeRoles attr = ColourScheme();
  ScanRows rows(screen, attr);
  LineCursor cursor(platform, "T.CAT", DayNumber(92, 3, 15));
  while (cursor.Next() == CursorStep::kEntry) rows.Update(cursor.progress());
  // The pass ends at 3 lines, far short of the first snapshot at 64, so the counters get their
  // figures from Exact, which paints the true ones at once.
  rows.Exact(cursor.progress());
  EXPECT_EQ(screen.grid().RowBytes(1).substr(0, 11), " Item    1 ");
  EXPECT_EQ(screen.grid().RowBytes(1).substr(68, 11), "Rec       3");
  EXPECT_EQ(screen.grid().RowBytes(2).substr(0, 11), " Lib:   12 ");
  // Column 79 holds the last digit of the line count, and column 9 of row 2 the first digit of the
  // library.
  EXPECT_EQ(screen.grid().At(1, 79).attr, attr.BrightAttr);
  EXPECT_EQ(screen.grid().At(2, 9).attr, attr.BrightAttr);
  rows.Clear();
  EXPECT_EQ(screen.grid().RowBytes(1), std::string(80, ' '));
  EXPECT_EQ(screen.grid().RowBytes(2), std::string(80, ' '));
}

// Between entries the counters move only every kCounterStride lines; the
// exact figures painted before an entry stay until the next such line.
TEST(ScanRowsTest, TheCountersMoveOnlyWithTheirSnapshot) {
  MemoryTerminal term;
  Screen screen(term);
  const AttributeRoles attr = ColourScheme();
  ScanRows rows(screen, attr);
  // The line count is right-aligned in the 8 columns from 72 to 79, behind the label.
  auto rec = [&] { return screen.grid().RowBytes(1).substr(71, 8); };
  // Filled in by hand instead of by a cursor: lines is the true count, shownLines and shownEntry
  // are the snapshot that Update paints.
  PassProgress p;
  p.lines = 30;
  rows.Update(p);
  EXPECT_EQ(rec(), std::string(8, ' ')) << "nothing before the first 64 lines";
  p.lines = 70;
  p.shownLines = 64;
  p.shownEntry = 3;
  rows.Update(p);
  EXPECT_EQ(rec(), "      64");
  EXPECT_EQ(screen.grid().RowBytes(1).substr(5, 5), "    3");
  rows.Exact(p);
  EXPECT_EQ(rec(), "      70");
  // The snapshot is still 64, which Update has painted before, so it leaves the row alone.
  // Painting 64 again would make the counter run backwards from 70.
  p.lines = 100;
  rows.Update(p);
  EXPECT_EQ(rec(), "      70") << "the snapshot has not moved";
  p.lines = 130;
  p.shownLines = 128;
  rows.Update(p);
  EXPECT_EQ(rec(), "     128");
  EXPECT_EQ(screen.grid().RowBytes(2).substr(8, 2), "  ") << "no entry finished yet";
  // The library appears once an entry is finished, although the line snapshot is still 128: it
  // does not wait for the counters.
  p.library = {'1', '7'};
  p.finished = 1;
  rows.Update(p);
  EXPECT_EQ(screen.grid().RowBytes(2).substr(8, 2), "17");
}

}  // namespace
}  // namespace librix
