// The compact layout of 80 x 24 terminals, through the in-memory terminal:
// the same grid, rows 2 to 25 shown, the title in the window title and the
// scan counters on the first line.
#include "screen/terminal_view.h"

#include <gtest/gtest.h>

#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

const std::string kFunctionKeys =
    "             [F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program";

// A walk over most screens: the instructions, Change Rates, a first visit
// with an index build, a keyword search with a mark, the exit with its print
// options.
void WalkEveryScreen(Flow& f) {
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  f.term.RecordScreens(true);
  f.term.Press({keys::F1, keys::Esc});                                          // instructions
  f.term.Press({keys::Down, keys::Down, keys::Enter, keys::Esc});               // Change Rates
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});  // A: its build
  f.term.Press({keys::Enter, keys::Down, keys::Enter});                         // a keyword search
  f.term.Type("modem");
  f.term.Press({keys::Enter, keys::F2, keys::F3, keys::Enter});  // marked; search done
  f.term.Press({keys::Enter, keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  f.term.Press({keys::Enter});  // View All, searched with the index
  f.term.Press(keys::F9);       // the end: the print options
  f.Run();
}

TEST(CompactLayoutTest, EveryScreenIsTheSameGridShownFromRowTwo) {
  Flow full;
  full.term.SetDirectory("/srv/catalogs");
  WalkEveryScreen(full);
  Flow compact;
  compact.term.SetSize(80, 24);
  WalkEveryScreen(compact);
  ASSERT_TRUE(compact.scriptEnded);
  const std::vector<Grid>& grids = compact.term.ScreensAtKeys();
  ASSERT_EQ(grids, full.term.ScreensAtKeys()) << "the grid is painted as at 25 rows";
  ASSERT_GT(grids.size(), 20u);
  for (size_t k = 0; k < grids.size(); ++k) {
    SCOPED_TRACE("key wait " + std::to_string(k) + "\n" + grids[k].Dump());
    const MemoryTerminal::Seen& seen = compact.term.SeenAtKeys()[k];
    ASSERT_EQ(seen.lines.size(), 24u);
    for (int row = 3; row <= 25; ++row)
      EXPECT_EQ(seen.lines[row - 2], test::Trimmed(grids[k], row));
    // Without the scan counters on row 1, the first line is row 2 as it stands.
    if (test::Trimmed(grids[k], 1) == std::string(32, ' ') + "LIBRIX v 1.11") {
      EXPECT_EQ(seen.lines[0], test::Trimmed(grids[k], 2));
    }
    EXPECT_EQ(seen.title, "LIBRIX v 1.11");
    // At 25 rows nothing moves; the window title says the same.
    const MemoryTerminal::Seen& whole = full.term.SeenAtKeys()[k];
    ASSERT_EQ(whole.lines.size(), 25u);
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(whole.lines[row - 1], test::Trimmed(grids[k], row));
    EXPECT_EQ(whole.title, "LIBRIX v 1.11 - /srv/catalogs");
  }
}

TEST(CompactLayoutTest, ScanCountersShowOnTheFirstLineWhileTheScanLasts) {
  Flow f;
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  f.term.SetSize(80, 24);
  f.term.RecordScreens(true);
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});  // the build
  f.term.Press(keys::Enter);
  f.Run();
  const auto& seen = f.term.SeenAtKeys();
  ASSERT_EQ(seen.size(), 6u);
  // The build's result: its counters beside "Lib:", which row 2 has then.
  EXPECT_EQ(seen[5].lines[0],
            " Lib:   12   Item    2                                              Rec      17");
  EXPECT_EQ(test::Trimmed(f.term.ScreensAtKeys()[5], 1),
            " Item    2                      LIBRIX v 1.11                       Rec      17");
  // The build is over: SEARCH OPTIONS with row 2 whole again.
  EXPECT_EQ(f.term.ShownLines()[0], kFunctionKeys);
  EXPECT_EQ(f.term.WindowTitle(), "LIBRIX v 1.11");
}

TEST(CompactLayoutTest, CountersCoverOneFunctionKeyLabelDuringASequentialSearch) {
  Flow f;
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(f.dir, "A.CAT");
  f.term.SetSize(80, 24);
  f.term.RecordScreens(true);
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  f.term.Press({keys::Enter, keys::F3, keys::F3});  // View All: both entries, then the end
  f.Run();
  const auto& seen = f.term.SeenAtKeys();
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen[6].lines[0],
            " Lib:    1   Item    1           [F8]-Top Menu   [F9]-Exit Program  Rec      11");
  EXPECT_EQ(seen[6].lines[7],
            "[70000,1001]    Lib:  1    A                                 Avg/Wk:   2");
  EXPECT_EQ(seen[7].lines[0],
            " Lib:   12   Item    2           [F8]-Top Menu   [F9]-Exit Program  Rec      17");
  // "Search done": the scan is over and row 2 is whole again.
  EXPECT_EQ(f.term.ShownLines()[0], kFunctionKeys);
  EXPECT_NE(f.term.ShownLines()[23].find("Search done"), std::string::npos);
}

TEST(CompactLayoutTest, ResizingSwitchesLayoutsAtAnyScreen) {
  Flow f;
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(f.dir, "A.CAT");
  f.term.SetSize(80, 24);
  f.term.RecordScreens(true);
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter});
  f.term.AtNextKey([&] { f.term.SetSize(80, 25); });  // at the first entry
  f.term.AtNextKey([&] { f.term.SetSize(132, 24); });
  f.term.AtNextKey([&] { f.term.SetSize(80, 50); });
  f.term.Press(keys::F3);
  f.Run();
  const auto& seen = f.term.SeenAtKeys();
  ASSERT_EQ(seen.size(), 10u);
  const Grid& atEntry = f.term.ScreensAtKeys()[6];
  // Each switch shows the same grid in the new layout at once.
  for (size_t k = 6; k <= 9; ++k) EXPECT_EQ(f.term.ScreensAtKeys()[k], atEntry);
  EXPECT_EQ(seen[6].lines.size(), 24u);
  EXPECT_EQ(seen[6].title, "LIBRIX v 1.11");
  EXPECT_EQ(seen[7].lines.size(), 25u);
  EXPECT_EQ(seen[7].lines[0], test::Trimmed(atEntry, 1));
  EXPECT_EQ(seen[7].lines[1], test::Trimmed(atEntry, 2));
  EXPECT_EQ(seen[7].title, "LIBRIX v 1.11") << "the same window title at 25 rows";
  EXPECT_EQ(seen[8].lines.size(), 24u);
  // 132 columns: in the middle of them.
  EXPECT_EQ(seen[8].lines[0], std::string(26, ' ') + seen[6].lines[0]);
  EXPECT_EQ(seen[8].title, "LIBRIX v 1.11");
  // In the middle of 50 lines: 12 above it.
  ASSERT_EQ(seen[9].lines.size(), 37u);
  EXPECT_EQ(seen[9].lines[12], test::Trimmed(atEntry, 1));
}

TEST(CompactLayoutTest, LayoutBySize) {
  EXPECT_EQ(LayoutFor(80, 24), Layout::kCompact);
  EXPECT_EQ(LayoutFor(200, 24), Layout::kCompact);
  EXPECT_EQ(LayoutFor(80, 25), Layout::kFull);
  EXPECT_EQ(LayoutFor(81, 60), Layout::kFull);
  EXPECT_EQ(LayoutFor(79, 25), Layout::kTooSmall);
  EXPECT_EQ(LayoutFor(80, 23), Layout::kTooSmall);
  EXPECT_EQ(LineOfRow(24, Layout::kCompact), 22);
  EXPECT_EQ(LineOfRow(24, Layout::kFull), 23);
  EXPECT_EQ(LineOfRow(2, Layout::kCompact), 0);
}

// A larger terminal shows the grid in its middle (odd spare cells to the
// right and below); 24 lines keep every line of the compact layout.
TEST(CompactLayoutTest, OriginBySize) {
  struct Case {
    int columns, lines;
    ViewOrigin origin;
  };
  for (const Case& c :
       {Case{80, 25, {0, 0}}, Case{80, 24, {0, 0}}, Case{160, 50, {12, 40}}, Case{81, 26, {0, 0}},
        Case{83, 28, {1, 1}}, Case{132, 24, {0, 26}}, Case{79, 60, {0, 0}}}) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.lines));
    EXPECT_EQ(OriginFor(c.columns, c.lines, LayoutFor(c.columns, c.lines)), c.origin);
  }
}

// Only the suspend character and Ctrl-L are the terminal's; every other
// control key stays a key for the screens.
TEST(TerminalRequestTest, SuspendCharacterAndCtrlL) {
  EXPECT_EQ(RequestOf(0x1A, 0x1A), TerminalRequest::kSuspend);
  EXPECT_EQ(RequestOf(0x1C, 0x1C), TerminalRequest::kSuspend) << "stty susp ^\\";
  EXPECT_EQ(RequestOf(0x1A, 0x1C), TerminalRequest::kNone);
  EXPECT_EQ(RequestOf(0x1A, kNoSuspendCharacter), TerminalRequest::kNone);
  EXPECT_EQ(RequestOf(0x0C, 0x1A), TerminalRequest::kRepaint);
  for (unsigned ch = 0; ch < 0x80; ++ch) {
    if (ch == 0x0C || ch == 0x1A) continue;
    EXPECT_EQ(RequestOf(ch, 0x1A), TerminalRequest::kNone) << ch;
  }
}

}  // namespace
}  // namespace librix
