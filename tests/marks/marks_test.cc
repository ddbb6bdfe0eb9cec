// Marking entries and the three marked-items files, the end-of-run screens and
// printing. Each run starts up in a temporary directory, marks shown entries
// the way F2 does, then runs the exit sequence with scripted keys.
#include "marks/marks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>

#include "catalog/entry_layout.h"
#include "catalog/line_reader.h"
#include "marks/report.h"
#include "platform/signals.h"
#include "shell/exit_sequence.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/catalog_entry.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::CrLf;
using test::CrLfLines;
using test::Flow;
using test::TempDir;

// Startup finds this one-entry catalog and reaches the main menu. The marks in these tests are not
// read from it: they are made from the records Shown builds.
const std::string kCatalog = CrLf({
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : AUTOSIG",
});

// Without padding, the same text as Page(1); the report pads it to 79 columns like its other title
// lines.
const std::string kTitle1 =
    "LIBRIX   Forum Catalog Libraries: Marked  03-15-1992/10:20:30      Page  1";
// The closing line of the description file is not padded, and its form feed sits in the same line,
// unlike a page break inside the file, which is a line of its own (kFF).
const std::string kEndLine = "               ..........Last Page.........\x0C";
const std::string kFF = "\x0C";

// Cuts as well as pads: resize drops what lies beyond the width, so a text that is too long is
// shortened without notice.
std::string Pad(std::string text, size_t width = 79) {
  text.resize(width, ' ');
  return text;
}

// Overwrites from the 1-based column `col`, so the line must already reach that column: pad first,
// or replace() throws. The length stays the same as long as the text fits. "[ 100]" put at column
// 74 takes columns 74 to 79 and just fills a 79-column line.
std::string Put(std::string line, int col, std::string_view text) {
  line.replace(col - 1, text.size(), text);
  return line;
}

// The page number takes two columns: Page(2) ends in "Page  2" and Page(10) in "Page 10", before
// the padding.
std::string Page(int n) {
  return Pad("LIBRIX   Forum Catalog Libraries: Marked  03-15-1992/10:20:30      Page " +
             std::string(n < 10 ? " " : "") + std::to_string(n));
}

// An entry as the display shows it: the catalog's lines with the library
// label, the catalog's name from column 28, the average and the weeks.
struct EntryFixture {
  std::string user = "[70000,1001]";
  // Three columns, as in the header line. The stored item keeps the last two, so "  1" becomes "
  // 1" and " 12" becomes "12".
  std::string library = "  1";
  std::string catalogName = "UTILS";
  std::string fileLine = test::FileLine("ATO68B.EXE/Bin", 133248, 3909, "26-Oct-91");
  // The lines from slot 3 on. The first is blank, and Block relies on that: it takes slot 3 as the
  // pattern of a blank line.
  std::vector<std::string> rest = {"", test::TitleLine("AUTOSIG Version 6.8b"),
                                   test::KeywordLine("ATO AUTOSIG FORUM")};
};

// Builds the record that MarkEntry is given. Each line is padded to its full width before anything
// is put into it, because Put needs the target column to exist.
CatalogRecord Shown(const EntryFixture& e) {
  CatalogRecord r;
  std::string line1 = Pad(test::HeaderLine(e.user, e.library));
  line1 = Put(line1, layout::kCatalogName.first, e.catalogName);
  line1 = Put(line1, layout::kAverageLabel.first, "Avg/Wk: 195");
  r.Slot(1) = line1;
  r.Slot(2) = Put(Pad(e.fileLine), layout::kWeeksLabel.first, "Wks:  20");
  // Slots 3 to 14 take at most 12 lines. Slots without a line keep the record's own default, which
  // must equal a padded blank line: otherwise Block would not drop them and the five-line blocks
  // of the page-break test would be longer.
  for (size_t i = 0; i < e.rest.size() && i < 12; ++i)
    r.Slot(static_cast<int>(i) + 3) = Pad(e.rest[i]);
  return r;
}

// The entry block of the description file for a mark with sequence `seq`.
std::vector<std::string> Block(const CatalogRecord& r, int seq) {
  // Meant for numbers below 100 as well as for one digit: the bracket grows to the right from
  // column 74, "[ 1]" and then "[ 10]", and overwrites the padding there.
  std::string number = "[ " + std::to_string(seq) + "]";
  std::vector<std::string> lines = {Put(r.Slot(1), 74, number), r.Slot(2), r.Slot(3), r.Slot(4)};
  // The first four slots are written as they are, blank or not. From slot 5 on a line equal to
  // slot 3, the blank one, is left out. With the default fixture slots 6 to 14 drop out and five
  // lines remain.
  for (int k = 5; k <= 14; ++k) {
    if (r.Slot(k) != r.Slot(3)) lines.push_back(r.Slot(k));
  }
  return lines;
}

// The last line gets its CR LF too, so the result can be compared with the whole bytes of a file.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Tests that plant earlier files or set the state directory do so before this call, so that
// startup already finds them. ASSERT_EQ needs a function returning void, and a failure returns
// from this helper, not from the test that called it.
void StartRun(Flow& f) {
  f.dir.Write("UTILS.CAT", kCatalog);
  ASSERT_EQ(StartUp(f.ctx, f.options), StartupResult::kMainMenu);
}

// The exit sequence with the given keys for its prompts; false when it was
// still waiting for a key at the end of the script.
bool Exit(Flow& f, std::initializer_list<KeyCode> keys) {
  // The keys are added to the script before the sequence starts, so keys a test pressed earlier
  // come first. With an empty list and no earlier keys, the sequence stops at its first prompt and
  // the screen can be read there.
  f.term.Press(keys);
  try {
    ExitSequence(f.ctx);
    return true;
  } catch (const ScriptEnded&) {
    // The terminal throws ScriptEnded when a key is wanted and none is left. A result of false
    // therefore means a prompt is open, either the print options or an error message, and the
    // tests check which one by its rows.
    return false;
  }
}

// Every file of the directory whose name holds "RIDEDIZU" or starts with a
// dot (a temporary file).
std::vector<std::string> RidedizuNames(const TempDir& dir) {
  // Including the dot names lets a test that compares the full list notice a staged or kept copy
  // left behind. The list is sorted because a directory is read in no fixed order.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find("RIDEDIZU") != std::string::npos || name[0] == '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Goes from the highest byte down, shifting by 8 each time. The bytes 45 0F (hex) give 0F first
// and then 0F45, which is 3909. The cast to uint8_t keeps a byte of 80 hex or more from being
// extended with its sign.
uint32_t LittleEndian(const std::string& bytes, size_t at, int width) {
  uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// The catalog takes columns 1 to 8 and the library 10 and 11, so `rest` starts at column 13 with
// the file name.
std::string ItemText(std::string catalog, std::string lib, std::string rest) {
  return Pad(catalog, 8) + " " + lib + " " + rest;
}

TEST(MarkEntryTest, OneMarkGivesTheDescriptionLayoutAndTheConfirmation) {
  Flow f;
  StartRun(f);
  EntryFixture e;
  // Blank lines at slots 5, 7 and 8 separate the texts. The expected file has none of them, only
  // the blank of slot 3, while the byte FB passes through unchanged.
  e.rest = {"", "  Title   : AUTOSIG", "", "  Keywords: ATO \xFB", "", "", "   Description."};
  const CatalogRecord shown = Shown(e);
  MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");

  // The confirmation is 16 characters wide, from column 60 to column 75; the two attribute checks
  // below look at its first and last column.
  EXPECT_EQ(f.Text(7, 60, 16), "*Marked*  #    1");
  EXPECT_EQ(f.AttrAt(7, 60), f.ctx.attr.BrightAttr);
  EXPECT_EQ(f.AttrAt(7, 75), f.ctx.attr.BrightAttr);
  // While the run goes on no RIDEDIZU file is there, and nothing of this run
  // has reached the disk.
  EXPECT_TRUE(RidedizuNames(f.dir).empty());

  // Esc at the print options prints nothing and ends the sequence, by which time the three files
  // have been written.
  ASSERT_TRUE(Exit(f, {keys::Esc}));
  const std::string line1 = Put(shown.Slot(1), 74, "[ 1]");
  EXPECT_EQ(f.dir.Read("RIDEDIZU.DES"),
            Join({Pad(kTitle1), Pad(""), line1, shown.Slot(2), Pad(""), Pad("  Title   : AUTOSIG"),
                  Pad("  Keywords: ATO \xFB"), Pad("   Description."), kEndLine}));
  EXPECT_EQ(RidedizuNames(f.dir),
            (std::vector<std::string>{"RIDEDIZU.CUR", "RIDEDIZU.DES", "RIDEDIZU.TXT"}));
}

TEST(MarkEntryTest, SeparatorsAndABreakInsideABlock) {
  Flow f;
  StartRun(f);
  const CatalogRecord shown = Shown(EntryFixture{});  // a block of 5 lines
  for (int i = 0; i < 10; ++i) MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");
  ASSERT_TRUE(Exit(f, {keys::Esc}));

  // Page 1: title, blank, block 1 (7 lines), then blocks 2 to 9 with their
  // separators (55 lines), then block 10's separator and header line make 57;
  // the rest of block 10 continues after the form feed on page 2.
  std::vector<std::string> expected = {Page(1), Pad("")};
  // The expected file is built from the same rules: a blank separator before each block but the
  // first, and a page break wherever the 57 lines are used up, even inside a block. Blocks 2 to 9
  // take 6 lines each, 48 in all, after the 7 lines of the start.
  for (int seq = 1; seq <= 10; ++seq) {
    if (seq > 1) expected.push_back(Pad(""));
    std::vector<std::string> block = Block(shown, seq);
    for (size_t i = 0; i < block.size(); ++i) {
      // Index 0 of block 10 is its header line, the 57th line of page 1. The break therefore comes
      // before index 1, and the new page opens with a title and a blank line.
      if (seq == 10 && i == 1) {
        expected.insert(expected.end(), {kFF, Page(2), Pad("")});
      }
      expected.push_back(block[i]);
    }
  }
  expected.push_back(kEndLine);
  EXPECT_EQ(CrLfLines(f.dir.Read("RIDEDIZU.DES")), expected);
  EXPECT_EQ(f.Text(22, 51, 2), " 2");  // the description pages on the print options
}

TEST(MarkEntryTest, TheMarkAfterTheHundredthWarnsAndStoresNothing) {
  Flow f;
  StartRun(f);
  const CatalogRecord shown = Shown(EntryFixture{});
  for (int i = 0; i < 100; ++i) MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");
  EXPECT_EQ(f.Text(7, 60, 16), "*Marked*  #  100");
  // The warning about the limit waits for a key, so one must be in the script before the next
  // mark; without it MarkEntry would throw ScriptEnded, as the following test shows.
  f.term.Press(keys::Enter);
  MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");
  EXPECT_EQ(MarkedCount(f.ctx.marks), 100);
  EXPECT_EQ(f.term.Beeps(), 1);

  ASSERT_TRUE(Exit(f, {keys::Esc}));
  const std::string cur = f.dir.Read("RIDEDIZU.CUR");
  // A hundred records of 64 bytes: the refused mark added none.
  ASSERT_EQ(cur.size(), 6400u);
  const std::vector<std::string> des = CrLfLines(f.dir.Read("RIDEDIZU.DES"));
  // The number starts at index 73 and "[ 100]" has 6 characters, so it ends exactly at the 79th
  // column. One match shows that the refused mark was not given the number 100 again.
  EXPECT_EQ(std::count_if(
                des.begin(), des.end(),
                [](const std::string& l) { return l.size() == 79 && l.substr(73) == "[ 100]"; }),
            1);
  EXPECT_EQ(des.back(), kEndLine);
  const std::vector<std::string> txt = CrLfLines(f.dir.Read("RIDEDIZU.TXT"));
  // The last line of the header list is the form feed, so the totals are the one before it.
  EXPECT_EQ(txt[txt.size() - 2].substr(0, 10), " Total 100");
}

TEST(MarkEntryTest, LimitWarningText) {
  Flow f;
  StartRun(f);
  const CatalogRecord shown = Shown(EntryFixture{});
  for (int i = 0; i < 100; ++i) MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");
  // No key is in the script, so the exception leaves the warning on the screen, where its text and
  // attribute can be checked.
  try {
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");
    FAIL() << "the warning did not wait for a key";
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(f.Row(25),
            "Limit of  100 has been reached.                        [ENTER]  to Continue ...");
  EXPECT_EQ(f.AttrAt(25, 1), f.ctx.attr.AlertAttr);
}

// Each case marks one entry and reads the single 64-byte record back: catalog at offset 0, library
// at 8, file name at 10 and the 16-bit download count at 56. Texts that are too long are cut to
// their columns, 8 for the catalog and 10 for the file name, and a count too large is held at
// 32767.
TEST(MarkEntryTest, FieldsOfTheStoredItem) {
  struct Case {
    const char* what;
    EntryFixture entry;
    std::string base;
    std::string catalog, library, fileName;
    uint32_t accesses;
  };
  // Without a slash the name ends at the blanks after it, and the stored name is the same as with
  // "/Bin".
  EntryFixture noSlash;
  noSlash.fileLine = test::FileLine("ATO68B.EXE", 133248, 3909, "26-Oct-91");
  EntryFixture longName;
  longName.fileLine = test::FileLine("VERYLONGNAM/Bin", 133248, 3909, "26-Oct-91");
  EntryFixture digitsName;  // a catalog named 2000 after library 1
  digitsName.catalogName = "2000";
  // 40000 does not fit a signed 16-bit count, whose largest value is 32767. Stored without a
  // limit, it would wrap to a negative number.
  EntryFixture popular;
  popular.fileLine = test::FileLine("ATO68B.EXE/Bin", 133248, 40000, "26-Oct-91");
  EntryFixture lib12;
  lib12.library = " 12";
  const Case cases[] = {
      {"plain", EntryFixture{}, "UTILS", "UTILS   ", " 1", "ATO68B.EXE", 3909},
      {"no slash", noSlash, "UTILS", "UTILS   ", " 1", "ATO68B.EXE", 3909},
      {"long file name", longName, "UTILS", "UTILS   ", " 1", "VERYLONGNA", 3909},
      {"long catalog", EntryFixture{}, "LONGCATALOG", "LONGCATA", " 1", "ATO68B.EXE", 3909},
      {"digits in the name", digitsName, "2000", "2000    ", " 1", "ATO68B.EXE", 3909},
      {"count above 16 bits", popular, "UTILS", "UTILS   ", " 1", "ATO68B.EXE", 32767},
      {"library 12", lib12, "UTILS", "UTILS   ", "12", "ATO68B.EXE", 3909},
  };
  for (const Case& c : cases) {
    Flow f;
    StartRun(f);
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(c.entry), c.base);
    ASSERT_TRUE(Exit(f, {keys::Esc}));
    const std::string cur = f.dir.Read("RIDEDIZU.CUR");
    ASSERT_EQ(cur.size(), 64u) << c.what;
    EXPECT_EQ(cur.substr(0, 8), c.catalog) << c.what;
    EXPECT_EQ(cur.substr(8, 2), c.library) << c.what;
    EXPECT_EQ(cur.substr(10, 10), c.fileName) << c.what;
    EXPECT_EQ(LittleEndian(cur, 56, 2), c.accesses) << c.what;
  }
}

TEST(MarkEntryTest, StoreRecordsAreSortedAndLittleEndian) {
  Flow f;
  StartRun(f);
  EntryFixture beta;
  beta.library = "  2";
  EntryFixture alpha10;
  alpha10.library = " 10";
  alpha10.fileLine = test::FileLine("BIG.ZIP/Bin", 1000000, 12, "01-Jan-92");
  // A copy of the first entry: the two marks differ only in the catalog name passed to MarkEntry,
  // so their order in the file is decided by that name.
  EntryFixture alpha2 = beta;
  MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(beta), "BETA");
  MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(alpha10), "ALPHA");
  MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(alpha2), "ALPHA");
  ASSERT_TRUE(Exit(f, {keys::Esc}));

  const std::string cur = f.dir.Read("RIDEDIZU.CUR");
  ASSERT_EQ(cur.size(), 192u);
  // The length is given because the text holds zero bytes, at which a plain literal would end.
  // Catalog, library and file name take 8, 2 and 10 bytes, then two zero bytes follow, and the
  // user ID starts at offset 22.
  EXPECT_EQ(cur.substr(0, 22), std::string("ALPHA    2ATO68B.EXE\0\0", 22));
  EXPECT_EQ(cur.substr(22, 22), "[70000,1001] 26-Oct-91");
  EXPECT_EQ(cur.substr(44, 6), std::string(6, '\0'));
  EXPECT_EQ(LittleEndian(cur, 50, 2), 3u);       // sequence
  EXPECT_EQ(LittleEndian(cur, 52, 4), 133248u);  // bytes
  EXPECT_EQ(LittleEndian(cur, 56, 2), 3909u);    // accesses
  // 133248 bytes at 13560 bytes a minute: 10 minutes rounded, plus one;
  // 11 minutes at 21.33 cents a minute: 235 cents.
  EXPECT_EQ(LittleEndian(cur, 58, 2), 11u);
  EXPECT_EQ(LittleEndian(cur, 60, 4), 235u);
  // Library 2 comes before library 10 because the stored number is right-aligned in two characters
  // and a space sorts before a digit. The sequence numbers 3, 2, 1 in file order show that the
  // records were moved from their marking order.
  EXPECT_EQ(cur.substr(64, 20), "ALPHA   10BIG.ZIP   ");
  EXPECT_EQ(LittleEndian(cur, 64 + 50, 2), 2u);
  EXPECT_EQ(LittleEndian(cur, 64 + 52, 4), 1000000u);
  EXPECT_EQ(cur.substr(128, 20), "BETA     2ATO68B.EXE");
  EXPECT_EQ(LittleEndian(cur, 128 + 50, 2), 1u);

  // 1000000 bytes: 74 minutes rounded, plus one; 75 x 21.33 = 1599.75 cents,
  // rounded to 1600. The size does not fit its 6 columns.
  const std::vector<std::string> expected = {
      Page(1),
      Pad(""),
      Pad(" Forum  Lib File       UserID        Date       Bytes  Acc    Min    Cost Seq"),
      Pad(""),
      Pad(ItemText("ALPHA", " 2",
                   "ATO68B.EXE [70000,1001]  26-Oct-91 133248 3909     11    2.35   3")),
      Pad(ItemText("ALPHA", "10",
                   "BIG.ZIP    [70000,1001]  01-Jan-92 %00000   12     75   16.00   2")),
      Pad(ItemText("BETA", " 2",
                   "ATO68B.EXE [70000,1001]  26-Oct-91 133248 3909     11    2.35   1")),
      Pad(""),
      Pad(" Total   3" + std::string(49, ' ') + "    97   20.70"),
      kFF,
  };
  // The totals add up the rows above: 11 + 75 + 11 = 97 minutes and 235 + 1600 + 235 = 2070 cents,
  // printed as 20.70. The mark number stays in the last column, so a row can be found in the
  // description file.
  EXPECT_EQ(CrLfLines(f.dir.Read("RIDEDIZU.TXT")), expected);
  // The description file keeps the marking order.
  const std::vector<std::string> des = CrLfLines(f.dir.Read("RIDEDIZU.DES"));
  // Two title lines come first and each block takes 5 lines and a separator, which puts the three
  // header lines at indexes 2, 8 and 14.
  EXPECT_EQ(des[2].substr(73, 4), "[ 1]");
  EXPECT_EQ(des[8].substr(73, 4), "[ 2]");
  EXPECT_EQ(des[14].substr(73, 4), "[ 3]");
}

TEST(ReportTextTest, MoneyAndNumberColumns) {
  struct Money {
    int64_t cents;
    const char* text;
  };
  // Amounts are 7 columns wide, with no zero before the point. One that needs more gets a percent
  // sign and its last 6 characters: 1000000 cents is 10000.00, 8 characters, and becomes
  // "%000.00".
  for (const Money m :
       {Money{235, "   2.35"}, Money{5, "    .05"}, Money{0, "    .00"}, Money{999999, "9999.99"},
        Money{1000000, "%000.00"}, Money{123456789, "%567.89"}, Money{-235, "  -2.35"}}) {
    EXPECT_EQ(MoneyText(m.cents), m.text) << m.cents;
  }
  struct Field {
    int64_t n;
    int width;
    const char* text;
  };
  // The same rule for whole numbers: one that is wider than its field shows a percent sign and its
  // last width - 1 digits, so 32767 in 4 columns is "%767". The columns after it stay in place.
  for (const Field c :
       {Field{133248, 6, "133248"}, Field{5, 6, "     5"}, Field{1000000, 6, "%00000"},
        Field{3909, 4, "3909"}, Field{32767, 4, "%767"}, Field{-5, 4, "  -5"}, Field{1, 2, " 1"},
        Field{12, 2, "12"}, Field{123, 2, "%3"}}) {
    EXPECT_EQ(FieldNumber(c.n, c.width), c.text) << c.n;
  }
}

TEST(HeaderListTest, MinutesTotalIsLimitedNotWrapped) {
  Flow f;
  StartRun(f);
  // The first number is bytes a minute, the second the price of a minute in hundredths of a cent,
  // 21.33 cents. The slow rate makes the minutes large enough for six items to pass the 16-bit
  // limit.
  f.ctx.currentRate = {1695, 2133};
  EntryFixture big;
  big.fileLine = test::FileLine("HUGE.ZIP/Bin", 9999999, 12, "01-Jan-92");
  // 9999999 bytes at 1695 a minute: 5900 minutes rounded, plus one; six of
  // them are 35406, more than 16 bits hold. 5901 x 21.33 = 125868.33 cents.
  for (int i = 0; i < 6; ++i) MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(big), "UTILS");
  ASSERT_TRUE(Exit(f, {keys::Esc}));
  const std::vector<std::string> txt = CrLfLines(f.dir.Read("RIDEDIZU.TXT"));
  // Four heading lines, six items, a blank line, the totals and the form feed.
  ASSERT_EQ(txt.size(), 13u);
  EXPECT_EQ(txt[4].substr(47), "%99999   12   5901 1258.68   1  ");
  // The minutes stop at 32767 instead of reaching 35406. The cost is the sum of the item costs
  // after rounding: 6 x 125868 = 755208 cents. Rounding once at the end would give 755210, so the
  // total agrees with the printed rows.
  EXPECT_EQ(txt[11], Pad(" Total   6" + std::string(49, ' ') + " 32767 7552.08"));
}

TEST(HeaderListTest, PageBreaksFrom51To54Items) {
  struct Case {
    int items;
    size_t page1Items;  // item lines on page 1
    bool totalsOnPage2;
  };
  for (const Case c :
       {Case{51, 51, false}, Case{52, 52, true}, Case{53, 53, true}, Case{54, 53, false}}) {
    Flow f;
    StartRun(f);
    const CatalogRecord shown = Shown(EntryFixture{});
    for (int i = 0; i < c.items; ++i)
      MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");
    ASSERT_TRUE(Exit(f, {keys::Esc}));
    const std::vector<std::string> txt = CrLfLines(f.dir.Read("RIDEDIZU.TXT"));
    // The item text without its number ends at column 73; the loop below puts the number into
    // columns 74 to 77.
    const std::string item = Pad(
        ItemText("UTILS", " 1", "ATO68B.EXE [70000,1001]  26-Oct-91 133248 3909     11    2.35"));
    const std::string head =
        Pad(" Forum  Lib File       UserID        Date       Bytes  Acc    Min    Cost Seq");
    // Worked out from 11 minutes and 235 cents an item: 51 items give 561 minutes and 11985 cents,
    // so 119 and 85. Adding 100 and dropping the first digit keeps the cents at two digits, as 5
    // would become 105 and then "05".
    const std::string totals =
        Pad(" Total  " + std::to_string(c.items) + std::string(49, ' ') + "   " +
            std::to_string(11 * c.items) + "  " + std::to_string(235 * c.items / 100) + "." +
            std::to_string(235 * c.items % 100 + 100).substr(1));
    std::vector<std::string> expected = {Page(1), Pad(""), head, Pad("")};
    for (int i = 1; i <= c.items; ++i) {
      // The break comes just before the first item that no longer fits, and page 2 repeats the
      // title and the column heads.
      if (static_cast<size_t>(i) == c.page1Items + 1) {
        expected.insert(expected.end(), {kFF, Page(2), Pad(""), head, Pad("")});
      }
      expected.push_back(Put(item, 74, (i < 10 ? "   " : "  ") + std::to_string(i)));
    }
    expected.push_back(Pad(""));
    if (c.totalsOnPage2) expected.insert(expected.end(), {kFF, Page(2), Pad(""), head, Pad("")});
    expected.push_back(totals);
    expected.push_back(kFF);
    EXPECT_EQ(txt, expected) << c.items;
    if (c.items == 51) {
      EXPECT_EQ(txt.size(), 58u);  // 57 lines on page 1, then the form feed
    }
    // The page count that the print options show beside the headers must agree with the breaks in
    // the file.
    EXPECT_EQ(f.Text(21, 51, 2), c.items == 51 ? " 1" : " 2") << c.items;
  }
}

TEST(ExitScreensTest, ItemsSavedAndThePrintOptions) {
  Flow f;
  StartRun(f);
  MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
  // The empty script makes the sequence stop at the print options, with the screen still complete.
  ASSERT_FALSE(Exit(f, {}));  // waits in the print menu
  EXPECT_EQ(f.Row(4), "    The Mark option - [F2] - will generate two printable text files:");
  EXPECT_EQ(f.Row(5),
            "    RIDEDIZU.TXT with header info, and RIDEDIZU.DES with full descriptions.");
  EXPECT_EQ(f.Row(9), "     1 Items saved.");
  EXPECT_EQ(f.AttrAt(9, 5), f.ctx.attr.BrightAttr);
  EXPECT_EQ(f.Row(10), "               The marked output files may be printed now, if desired.");
  EXPECT_EQ(f.Row(11), "               Either way, the files are still available for later");
  EXPECT_EQ(f.Row(12), "               viewing and/or printing.");
  EXPECT_EQ(f.Row(13), "");
  EXPECT_EQ(f.Row(14),
            "          Sequence is as follows:   [Orig seq # is printed on both for ref]");
  EXPECT_EQ(f.Row(15), "                    Headers: RIDEDIZU.TXT - Catalog, Lib #, File Name");
  EXPECT_EQ(f.Row(16), "               Descriptions: RIDEDIZU.DES - Original marking sequence");
  EXPECT_EQ(f.Row(18), "                          Print Options: Select with ↑↓");
  EXPECT_EQ(f.AttrAt(18, 27), f.ctx.attr.BrightAttr);
  EXPECT_EQ(f.Row(19), "                                                Pages");
  EXPECT_EQ(f.Row(20), "                             No file to Printer");
  // The bar starts on the choice that prints nothing, so Enter alone sends no job to the printer.
  EXPECT_EQ(f.AttrAt(20, 29), f.ctx.attr.BarAttr);
  EXPECT_EQ(f.Row(21), "                             Print Headers only    1");
  EXPECT_EQ(f.AttrAt(21, 29), f.ctx.attr.BrightAttr);
  EXPECT_EQ(f.Row(22), "                             Print Desc only       1");
  EXPECT_EQ(f.Row(23), "                                Print Both         2");
}

// PATH set to one directory for the length of a test.
class PathGuard {
 public:
  explicit PathGuard(const std::string& path) {
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", path.c_str(), 1);
  }
  // An unset PATH is put back as unset, not as an empty one. PATH belongs to the whole process, so
  // without this a later test would look for lp in a directory that is gone.
  ~PathGuard() {
    if (old_) {
      setenv("PATH", old_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> old_;
};

// A fake lp that appends its job to "job", its arguments and where its output
// goes to "calls" (its standard error: a pipe to the program), then exits with
// `status`.
void WriteFakeLp(const TempDir& bin, int status) {
  // The script uses $$, the process number of lp itself, so the links read are its own and not
  // those of the command substitutions. The standard error is cut to 5 characters because the
  // pipe's number differs from run to run. "noise" on standard error is the text the warning is
  // expected to quote. The script needs readlink, cut and cat, so the tests keep the system
  // directories in PATH.
  bin.Write("lp",
            "#!/bin/sh\n"
            "echo \"$* $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2 | cut -c1-5)\" >> '" +
                bin.PathOf("calls") +
                "'\n"
                "cat >> '" +
                bin.PathOf("job") +
                "'\n"
                "echo noise; echo noise >&2\n"
                "exit " +
                std::to_string(status) + "\n");
  ::chmod(bin.PathOf("lp").c_str(), 0755);
}

// Maps the one CP437 character above 7F that the tests use, FB, the square root sign, to its three
// UTF-8 bytes; other bytes pass unchanged.
std::string Utf8Job(std::string cp437) {
  std::string out;
  for (char c : cp437) out += c == '\xFB' ? std::string("\xE2\x88\x9A") : std::string(1, c);
  return out;
}

TEST(PrintTest, PrintBothSendsTheHeaderListThenTheDescriptions) {
  TempDir bin;
  WriteFakeLp(bin, 0);
  PathGuard path(bin.path() + ":/usr/bin:/bin");
  Flow f;
  StartRun(f);
  EntryFixture e;
  e.rest = {"", "  Title   : CHECK \xFB MARK"};
  MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(e), "UTILS");
  // Three steps down from the first choice reach Print Both, and Enter takes it. No further key is
  // needed, so the sequence has no other prompt when both jobs succeed.
  ASSERT_TRUE(Exit(f, {keys::Down, keys::Down, keys::Down, keys::Enter}));
  // Each line as the line reader returns it, with CR LF; the reader also
  // returns the empty line after the files' last CR LF.
  EXPECT_EQ(bin.Read("job"),
            Utf8Job(f.dir.Read("RIDEDIZU.TXT") + "\r\n" + f.dir.Read("RIDEDIZU.DES") + "\r\n"));
  EXPECT_NE(bin.Read("job").find("CHECK \xE2\x88\x9A MARK"), std::string::npos);
  // One call of lp for each file, in this order, with the file's name as the job title. The
  // standard output goes to /dev/null, so nothing lp says can land on the screen.
  EXPECT_EQ(bin.Read("calls"),
            "-t RIDEDIZU.TXT /dev/null pipe:\n-t RIDEDIZU.DES /dev/null pipe:\n");
  EXPECT_EQ(f.term.Beeps(), 0);
  EXPECT_EQ(f.screen.cursor().row, 24);
}

// A report file whose reading fails part-way is not printed at all (half a
// header list is no use on paper); the other file still is. Each read the
// header list takes fails in turn, up to the last it takes.
TEST(PrintTest, AFileThatCannotBeReadToItsEndPrintsNothing) {
  // The number of reads is not fixed here: the loop has no bound and ends with the first round in
  // which the file is read to its end before the chosen read comes up.
  for (int failing = 1;; ++failing) {
    SCOPED_TRACE(failing);
    TempDir bin;
    WriteFakeLp(bin, 0);
    PathGuard path(bin.path() + ":/usr/bin:/bin");
    Flow f;
    StartRun(f);
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    int reads = -1;  // counted from the open of the written header list
    // Each open of the header list starts the count again at 0, so in the end it covers the last
    // open, the one for printing. Reads before the first open are not counted.
    f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
      if (file != "RIDEDIZU.TXT") return;
      if (what == "open") reads = 0;
      // The observer runs before the operation is carried out, so a fault set for the current
      // operation count hits the very read being reported.
      if (what == "read" && reads >= 0 && ++reads == failing) {
        f.platform.faults = {f.platform.operationCount(), dos::kDeviceIo};
      }
    };
    ASSERT_TRUE(Exit(f, {keys::Down, keys::Down, keys::Down, keys::Enter}));
    // Fewer reads than `failing` means the fault was never set, and both files must have been
    // printed. In the first round this would mean the list was not read at all, so it has to be a
    // later one.
    if (reads < failing) {
      ASSERT_GT(failing, 1) << "the header list was read";
      EXPECT_EQ(bin.Read("calls"),
                "-t RIDEDIZU.TXT /dev/null pipe:\n-t RIDEDIZU.DES /dev/null pipe:\n");
      break;
    }
    // lp is not even started for the header list, which means the file is read completely before
    // the job begins. The sequence also ended without an extra key, so this failure does not wait
    // at a prompt.
    EXPECT_EQ(bin.Read("calls"), "-t RIDEDIZU.DES /dev/null pipe:\n");
    EXPECT_EQ(bin.Read("job"), Utf8Job(f.dir.Read("RIDEDIZU.DES") + "\r\n"));
  }
}

// A file is printed line by line as the catalog's line reader reads it, each
// line with CR LF, a line longer than the reader's buffer whole.
TEST(PrintTest, LinesAreThoseTheLineReaderReads) {
  TempDir bin;
  WriteFakeLp(bin, 0);
  PathGuard path(bin.path() + ":/usr/bin:/bin");
  Flow f;
  // Longer than the buffer by 1000 bytes, so the line must be put together from more than one
  // filling.
  const std::string longLine(LineReader::kBufferBytes + 1000, 'w');
  // Covers the line ends CR LF, LF alone and CR alone, a form feed as a line, and a last line with
  // no line end but a closing 1A. The 1A is dropped, and the line gets its CR LF like the others.
  f.dir.Write("NOTES.TXT", "one\r\ntwo\nthree\r" + longLine + "\r\n\x0C\r\nlast\x1A");
  PrintFile(f.ctx, "NOTES.TXT");
  // Compared inside EXPECT_TRUE, so a failure does not print the very long line.
  EXPECT_TRUE(bin.Read("job") == "one\r\ntwo\r\nthree\r\n" + longLine + "\r\n\x0C\r\nlast\r\n");
  EXPECT_EQ(bin.Read("calls"), "-t NOTES.TXT /dev/null pipe:\n");
}

TEST(PrintTest, MenuChoicesPrintTheirFiles) {
  struct Case {
    std::vector<KeyCode> keys;
    std::string calls;
  };
  const Case cases[] = {
      {{keys::Esc}, ""},
      {{keys::Down, keys::Esc}, ""},  // Esc always prints nothing
      {{keys::Enter}, ""},
      {{keys::Down, keys::Enter}, "-t RIDEDIZU.TXT /dev/null pipe:\n"},
      {{keys::Down, keys::Down, keys::Enter}, "-t RIDEDIZU.DES /dev/null pipe:\n"},
  };
  for (const Case& c : cases) {
    TempDir bin;
    WriteFakeLp(bin, 0);
    PathGuard path(bin.path() + ":/usr/bin:/bin");
    Flow f;
    StartRun(f);
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    // The keys of a case are a vector, which Exit's initializer list cannot take, so they are put
    // into the script first and Exit adds none.
    for (KeyCode k : c.keys) f.term.Press(k);
    ASSERT_TRUE(Exit(f, {}));
    EXPECT_EQ(bin.Read("calls"), c.calls) << c.keys.size();
  }
}

TEST(PrintTest, FailingOrMissingLpWarnsAndTheRunGoesOn) {
  struct Case {
    bool present;
    std::string warning;
  };
  for (const Case& c : {Case{true, "RIDEDIZU.TXT not printed: noise"},
                        Case{false, "RIDEDIZU.TXT not printed: lp could not be started"}}) {
    TempDir bin;
    if (c.present) WriteFakeLp(bin, 1);
    // Without the fake lp, PATH holds only the test's own directory, so an lp installed on the
    // machine cannot be found either.
    PathGuard path(c.present ? bin.path() + ":/usr/bin:/bin" : bin.path());
    Flow f;
    StartRun(f);
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    f.term.RecordScreens(true);
    // Down and Enter choose the headers, and the second Enter answers the warning. Screens are
    // recorded at each of these keys, so the warning is the third one, index 2.
    ASSERT_TRUE(Exit(f, {keys::Down, keys::Enter, keys::Enter}));  // the run ends normally
    ASSERT_EQ(f.term.ScreensAtKeys().size(), 3u);
    const Grid& warning = f.term.ScreensAtKeys()[2];
    EXPECT_EQ(warning.RowBytes(25).substr(0, 54), Pad(c.warning, 54));
    EXPECT_EQ(warning.At(25, 1).attr, f.ctx.attr.AlertAttr);
    EXPECT_EQ(f.term.Beeps(), 1);
    EXPECT_EQ(f.screen.cursor().row, 24);
    EXPECT_TRUE(f.dir.Exists("RIDEDIZU.TXT"));
  }
}

// Stands for the three files of an earlier run. It must be made before the run that may replace
// them, and it refers to the directory, which has to live longer: the tests declare it after the
// Flow or the TempDir that owns it.
struct EarlierFiles {
  explicit EarlierFiles(const TempDir& dir) : dir_(dir) {
    for (const char* name : {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"}) {
      dir.Write(name, Bytes(name));
    }
  }
  // The contents by name, for tests that check the files one at a time; a name other than the two
  // text files gives the 64-byte record.
  static std::string Bytes(std::string_view name) {
    if (name == "RIDEDIZU.DES") return "old descriptions\r\n";
    if (name == "RIDEDIZU.TXT") return "old headers\r\n";
    return std::string(64, 'C');
  }
  void ExpectUntouched() const {
    EXPECT_EQ(dir_.Read("RIDEDIZU.DES"), "old descriptions\r\n");
    EXPECT_EQ(dir_.Read("RIDEDIZU.TXT"), "old headers\r\n");
    EXPECT_EQ(dir_.Read("RIDEDIZU.CUR"), std::string(64, 'C'));
    // The list of names also shows that no staged file and no second name of an earlier file was
    // left in the directory.
    EXPECT_EQ(RidedizuNames(dir_),
              (std::vector<std::string>{"RIDEDIZU.CUR", "RIDEDIZU.DES", "RIDEDIZU.TXT"}));
  }
  const TempDir& dir_;
};

TEST(MarkFilesTest, ARunWithoutMarksLeavesTheEarlierFiles) {
  Flow f;
  EarlierFiles earlier(f.dir);
  // StartRun is not used here because Run goes through the whole program, startup included.
  f.dir.Write("UTILS.CAT", kCatalog);
  f.term.Press(keys::Esc);
  f.Run();
  EXPECT_EQ(f.status, 0);
  EXPECT_EQ(f.Row(9), "     There are no 'Marked' items saved.");
  earlier.ExpectUntouched();
}

TEST(MarkFilesTest, AReadOnlyFileIsReportedAndNothingIsReplaced) {
  for (const char* readOnly : {"RIDEDIZU.CUR", "RIDEDIZU.TXT", "RIDEDIZU.DES"}) {
    Flow f;
    EarlierFiles earlier(f.dir);
    std::filesystem::permissions(f.dir.PathOf(readOnly), std::filesystem::perms::owner_read);
    StartRun(f);
    for (int i = 0; i < 3; ++i)
      MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    // The sequence waits at the error message. The rows checked below are blank because neither
    // the saved-items text nor the print options are shown after a failed save.
    ASSERT_FALSE(Exit(f, {}));
    EXPECT_EQ(f.Row(25),
              " [Program Loc  5]  DOS error: Read-only conflict       [ENTER]  to Continue ...")
        << readOnly;
    EXPECT_EQ(f.Row(9), "") << readOnly;  // no " Items saved.", no print options
    EXPECT_EQ(f.Row(20), "") << readOnly;
    earlier.ExpectUntouched();
  }
}

// For paths outside the top level of a TempDir, such as the dated directories of kept marks.
// Binary mode keeps the bytes as they are.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files of one run's directory under the state directory.
std::vector<std::string> KeptFiles(const TempDir& state) {
  // Names are given as run directory and file, such as "1992-03-15_11-00-00/RIDEDIZU.CUR", so one
  // comparison checks both levels. Each entry directly under the state directory is taken to be a
  // directory.
  std::vector<std::string> names;
  for (const auto& run : std::filesystem::directory_iterator(state.path())) {
    for (const auto& file : std::filesystem::directory_iterator(run.path())) {
      names.push_back(run.path().filename().string() + "/" + file.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(MarkFilesTest, ADirectoryInTheWayIsReportedAndNothingIsReplaced) {
  // The store would be renamed first: once it was replaced, the header list
  // could not be, and the two runs' files stood side by side.
  for (const char* inTheWay : {"RIDEDIZU.TXT", "RIDEDIZU.DES", "RIDEDIZU.CUR"}) {
    SCOPED_TRACE(inTheWay);
    Flow f;
    TempDir state;
    f.platform.stateDirectory = state.path();
    EarlierFiles earlier(f.dir);
    std::filesystem::remove(f.dir.PathOf(inTheWay));
    std::filesystem::create_directory(f.dir.PathOf(inTheWay));
    // With a file inside, the directory is not empty and a plain remove cannot take it out of the
    // way.
    f.dir.Write(std::string(inTheWay) + "/inside", "x");
    StartRun(f);
    for (int i = 0; i < 2; ++i)
      MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    ASSERT_FALSE(Exit(f, {}));
    EXPECT_EQ(f.Row(25),
              " [Program Loc  5]  DOS error: Access denied            [ENTER]  to Continue ...");
    for (const char* name : {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"}) {
      // Compared as strings: two pointers to equal literals need not be equal.
      if (name == std::string(inTheWay)) {
        EXPECT_TRUE(std::filesystem::is_directory(f.dir.PathOf(name)));
      } else {
        EXPECT_EQ(f.dir.Read(name), EarlierFiles::Bytes(name)) << name;
      }
    }
    EXPECT_EQ(KeptFiles(state).size(), 3u);
    // The text before the semicolon names the file, the system's error and the location; what
    // follows says where the marks went.
    EXPECT_EQ(ExitReport(f.ctx).substr(0, ExitReport(f.ctx).find(';')),
              std::string(inTheWay) + ": Is a directory (program location 5)");
  }
}

TEST(MarkFilesTest, AFailedWriteLeavesTheEarlierFiles) {
  // Every file operation of the end-of-run step after the rate table's, in
  // turn: the three files are staged one after the other, the earlier ones
  // kept under second names, the new ones renamed over them. Each failure is
  // reported, leaves the earlier three as they were, and the marks go to the
  // state directory.
  std::vector<std::string> steps;
  {
    // A first run without faults records the operations on the report files in order. The runs
    // below are set up in the same way and can therefore aim at a step by its index.
    Flow f;
    EarlierFiles earlier(f.dir);
    StartRun(f);
    for (int i = 0; i < 3; ++i)
      MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
      // Operations on other files, such as the rate table, are left out here and in the count
      // below, so the two countings match.
      if (file.starts_with("RIDEDIZU."))
        steps.push_back(std::string(what) + " " + std::string(file));
    };
    ASSERT_FALSE(Exit(f, {}));  // the print options
    ASSERT_EQ(f.Row(9), "     3 Items saved.");
  }
  ASSERT_GE(steps.size(), 15u);
  for (size_t step = 0; step < steps.size(); ++step) {
    SCOPED_TRACE(steps[step]);
    Flow f;
    TempDir state;
    f.platform.stateDirectory = state.path();
    // Fixes the name of the directory for the kept marks, which is made from the date and time.
    f.platform.clockOverride = LocalTime{1992, 3, 15, 11, 0, 0};
    EarlierFiles earlier(f.dir);
    StartRun(f);
    for (int i = 0; i < 3; ++i)
      MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    size_t seen = 0;
    f.platform.operationObserver = [&](std::string_view, std::string_view file) {
      // The counter moves on only for report files, because the name is tested first. It passes
      // `step` once, so one operation fails and the later writes to the state directory are not
      // disturbed.
      if (file.starts_with("RIDEDIZU.") && seen++ == step) {
        f.platform.faults = {f.platform.operationCount(), dos::kDiskFull};
      }
    };
    ASSERT_FALSE(Exit(f, {}));
    EXPECT_EQ(f.Row(25),
              " [Program Loc  5]  DOS error: Disk is full             [ENTER]  to Continue ...");
    earlier.ExpectUntouched();
    EXPECT_EQ(KeptFiles(state), (std::vector<std::string>{"1992-03-15_11-00-00/RIDEDIZU.CUR",
                                                          "1992-03-15_11-00-00/RIDEDIZU.DES",
                                                          "1992-03-15_11-00-00/RIDEDIZU.TXT"}));
    // The report names the file of the failed step, taken from the last three characters of its
    // record: "rename RIDEDIZU.CUR" gives CUR.
    EXPECT_EQ(ExitReport(f.ctx), "RIDEDIZU." + steps[step].substr(steps[step].size() - 3) +
                                     ": No space left on device (program location 5); the 3 "
                                     "marked items are in " +
                                     state.path() + "/1992-03-15_11-00-00/");
  }
}

TEST(MarkFilesTest, MarkingWritesNothingUntilTheEnd) {
  Flow f;
  EarlierFiles earlier(f.dir);
  StartRun(f);
  // Startup has its own file operations, so the count is taken after it. An unchanged count shows
  // that marking does not even touch the disk for a moment.
  const int64_t before = f.platform.operationCount();
  // Forty blocks, some 20 KB of descriptions.
  for (int i = 0; i < 40; ++i)
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
  EXPECT_EQ(f.platform.operationCount(), before);
  earlier.ExpectUntouched();  // no temporary file either
  ASSERT_FALSE(Exit(f, {}));
  EXPECT_EQ(f.Row(9), "     40 Items saved.");
  EXPECT_EQ(CrLfLines(f.dir.Read("RIDEDIZU.DES")).back(), kEndLine);
}

TEST(MarkFilesTest, AnErrorExitKeepsTheMarksElsewhere) {
  Flow f;
  TempDir state;
  f.platform.stateDirectory = state.path() + "/deep/librix";  // made on the way
  f.platform.clockOverride = LocalTime{1992, 3, 15, 11, 0, 0};
  EarlierFiles earlier(f.dir);
  StartRun(f);
  for (int i = 0; i < 40; ++i)
    MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
  // Set by hand in place of a failed search. With an error pending, the sequence shows the
  // message, takes one Enter and ends without the print options.
  f.ctx.err = {dos::kFileNotFound, ProgramLocation::kOpenCatalog,
               true};  // a search failed to open its catalog
  ASSERT_TRUE(Exit(f, {keys::Enter}));
  earlier.ExpectUntouched();  // nothing here is replaced
  const std::string kept = state.path() + "/deep/librix/1992-03-15_11-00-00/";
  EXPECT_EQ(std::filesystem::file_size(kept + "RIDEDIZU.CUR"), 40u * 64);
  EXPECT_EQ(CrLfLines(ReadFile(kept + "RIDEDIZU.DES")).back(), kEndLine);
  EXPECT_TRUE(ExitReport(f.ctx).ends_with("; the 40 marked items are in " + kept));
  // The second run in the same second gets a directory of its own; a state
  // directory that cannot be made loses the marks, and says why.
  for (const bool blocked : {false, true}) {
    Flow g;
    // The blocked path goes through RIDEDIZU.CUR, a regular file kept by the run above, so no
    // directory can be made below it. The other path has a directory with the same date and time
    // already, and the new one gets "-2" at its end.
    g.platform.stateDirectory =
        blocked ? state.path() + "/deep/librix/1992-03-15_11-00-00/RIDEDIZU.CUR/x"
                : state.path() + "/deep/librix";
    g.platform.clockOverride = LocalTime{1992, 3, 15, 11, 0, 0};
    StartRun(g);
    MarkEntry(g.ctx, g.ctx.marks, g.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    g.ctx.err = {dos::kFileNotFound, ProgramLocation::kOpenCatalog, true};
    ASSERT_TRUE(Exit(g, {keys::Enter}));
    if (blocked) {
      // One mark is reported in the singular, and the system's reason is part of the text.
      EXPECT_EQ(ExitReport(g.ctx).substr(ExitReport(g.ctx).find(';')),
                "; the marked item is lost (" + kept + "RIDEDIZU.CUR/x: Not a directory)");
    } else {
      EXPECT_TRUE(std::filesystem::exists(state.path() +
                                          "/deep/librix/1992-03-15_11-00-00-2/RIDEDIZU.TXT"));
    }
  }
}

TEST(MarkFilesTest, ASignalWritesTheFilesWithoutScreens) {
  for (int sig : {SIGINT, SIGHUP}) {
    Flow f;
    EarlierFiles earlier(f.dir);
    StartRun(f);
    const CatalogRecord shown = Shown(EntryFixture{});
    for (int i = 0; i < 3; ++i) MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, shown, "UTILS");
    // The signal is pending before the menu starts, so MainMenu throws SignalExit and needs no key
    // in the script.
    RaiseExitSignalForTest(sig);
    int status = -1;
    try {
      MainMenu(f.ctx);
    } catch (const SignalExit& exit) {
      QuietExit(f.ctx);
      // 128 plus the signal number is the status a shell gives for a command ended by that signal.
      // The -1 set above would remain if the menu had returned normally.
      status = 128 + exit.signal;
    }
    // The pending signal outlives the Flow; left set, it would end the next round or the next
    // test.
    ClearExitSignalForTest();
    EXPECT_EQ(status, 128 + sig);
    // Three records of 64 bytes: a run ended by a signal saves its marks in the usual place.
    EXPECT_EQ(f.dir.Read("RIDEDIZU.CUR").size(), 192u);
    std::vector<std::string> expected = {Page(1), Pad("")};
    for (int seq = 1; seq <= 3; ++seq) {
      if (seq > 1) expected.push_back(Pad(""));
      for (const std::string& line : Block(shown, seq)) expected.push_back(line);
    }
    expected.push_back(kEndLine);
    EXPECT_EQ(CrLfLines(f.dir.Read("RIDEDIZU.DES")), expected);
    EXPECT_EQ(CrLfLines(f.dir.Read("RIDEDIZU.TXT")).size(), 10u);  // 4 + 3 + 3
    EXPECT_EQ(f.Row(9), "");                                       // no " Items saved." screen
    EXPECT_EQ(RidedizuNames(f.dir),
              (std::vector<std::string>{"RIDEDIZU.CUR", "RIDEDIZU.DES", "RIDEDIZU.TXT"}));
  }
}

// The earlier report files are kept under second names while the new ones
// replace them: hard links, or, where link() fails (a file system without
// them, another user's file under protected hard links), copies read from
// the file. What stands in a report file's place and is no regular file is
// replaced itself, never read or followed.
TEST(EarlierFilesTest, ALinkOrASpecialFileInPlaceIsReplacedNotRead) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> plant;
  };
  const Case cases[] = {
      {"a link to /dev/zero",
       [](const TempDir& d) {
         // Reading through this link would never come to an end, so a copy taken by following it
         // would hang the test.
         std::filesystem::create_symlink("/dev/zero", d.PathOf("RIDEDIZU.TXT"));
       }},
      {"a link to another file",
       [](const TempDir& d) {
         std::filesystem::create_symlink(d.PathOf("other.txt"), d.PathOf("RIDEDIZU.TXT"));
       }},
      {"a link to a read-only file",
       [](const TempDir& d) {
         ::chmod(d.PathOf("other.txt").c_str(), 0444);
         // The target is read-only but the link itself can be replaced, so the save must go
         // through and not report a conflict.
         std::filesystem::create_symlink(d.PathOf("other.txt"), d.PathOf("RIDEDIZU.TXT"));
       }},
      {"a FIFO", [](const TempDir& d) { ::mkfifo(d.PathOf("RIDEDIZU.TXT").c_str(), 0644); }},
  };
  for (const bool linksFail : {false, true}) {
    for (const bool failing : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (linksFail ? ", no hard links" : "") +
                     (failing ? ", the last rename failing" : ""));
        Flow f;
        // Without hard links the earlier files are kept by copying, the way in which a link or a
        // FIFO could be opened by mistake.
        f.platform.linksFail = linksFail;
        f.dir.Write("other.txt", "someone else's file");
        f.dir.Write("RIDEDIZU.DES", "old descriptions\r\n");
        f.dir.Write("RIDEDIZU.CUR", std::string(64, 'C'));
        c.plant(f.dir);
        StartRun(f);
        for (int i = 0; i < 2; ++i)
          MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
        if (failing) {
          f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
            // When this rename fails, the other two files have already been replaced, so the save
            // has to be taken back and not merely stopped.
            if (what == "rename" && file == "RIDEDIZU.CUR") {
              f.platform.faults = {f.platform.operationCount(), dos::kDiskFull};
            }
          };
        }
        ASSERT_FALSE(Exit(f, {}));
        EXPECT_EQ(f.dir.Read("other.txt"), "someone else's file");
        // lstat looks at the name itself; stat would follow a link and describe its target.
        struct stat st {};
        if (failing) {
          EXPECT_EQ(f.ctx.err.ProgramLoc, ProgramLocation::kSaveMarks);
          EXPECT_EQ(f.dir.Read("RIDEDIZU.DES"), "old descriptions\r\n");
          EXPECT_EQ(f.dir.Read("RIDEDIZU.CUR"), std::string(64, 'C'));
          // Not kept, so not put back: the new file is taken away again.
          EXPECT_NE(::lstat(f.dir.PathOf("RIDEDIZU.TXT").c_str(), &st), 0);
        } else {
          EXPECT_EQ(f.Row(9), "     2 Items saved.");
          ASSERT_EQ(::lstat(f.dir.PathOf("RIDEDIZU.TXT").c_str(), &st), 0);
          EXPECT_TRUE(S_ISREG(st.st_mode));
          EXPECT_NE(f.dir.Read("RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
          // Two records of 64 bytes.
          EXPECT_EQ(f.dir.Read("RIDEDIZU.CUR").size(), 128u);
        }
        EXPECT_EQ(RidedizuNames(f.dir),
                  failing
                      ? (std::vector<std::string>{"RIDEDIZU.CUR", "RIDEDIZU.DES"})
                      : (std::vector<std::string>{"RIDEDIZU.CUR", "RIDEDIZU.DES", "RIDEDIZU.TXT"}));
      }
    }
  }
}

TEST(EarlierFilesTest, WithoutHardLinksTheyAreCopiedAndComeBack) {
  // Each rename of the replacement failing in turn: the copies are put back.
  for (const char* failing : {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"}) {
    SCOPED_TRACE(failing);
    Flow f;
    TempDir state;
    f.platform.stateDirectory = state.path();
    // Makes each hard link fail, so putting the earlier files back depends on the copies.
    f.platform.linksFail = true;
    EarlierFiles earlier(f.dir);
    StartRun(f);
    for (int i = 0; i < 3; ++i)
      MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
    // Only a rename onto the chosen file fails. For the first, nothing has been replaced yet; for
    // the last, two files must be restored. ExpectUntouched also finds a copy that was left
    // behind.
    f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
      if (what == "rename" && file == failing) {
        f.platform.faults = {f.platform.operationCount(), dos::kDeviceIo};
      }
    };
    ASSERT_FALSE(Exit(f, {}));
    EXPECT_EQ(f.ctx.err.ProgramLoc, ProgramLocation::kSaveMarks);
    earlier.ExpectUntouched();
  }
}

TEST(EarlierFilesTest, TheLargestSetARunWritesIsKeptWithoutHardLinks) {
  // A hundred marks of entries whose 14 lines are all full: the largest set
  // there is, which the bound on what is copied must still take whole.
  EntryFixture full;
  full.rest.clear();
  // Twelve full lines, each of one letter from D to O. None is blank and none equals slot 3, so no
  // line is dropped and each block has its 14 lines.
  for (int i = 0; i < 12; ++i) full.rest.push_back(std::string(79, static_cast<char>('D' + i)));
  std::map<std::string, std::string> largest;
  {
    Flow f;
    StartRun(f);
    for (int i = 0; i < 100; ++i)
      MarkEntry(f.ctx, f.ctx.marks, f.ctx.currentRate, Shown(full), "UTILS");
    ASSERT_FALSE(Exit(f, {}));
    ASSERT_EQ(f.Row(9), "     100 Items saved.");
    for (const char* name : {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"}) {
      largest[name] = f.dir.Read(name);
    }
  }
  // A block of 14 lines and a separator, at 81 bytes a line with CR LF, is 1215 bytes; a hundred
  // are about 121500, before the page titles. The check makes sure that no line was dropped.
  ASSERT_GT(largest["RIDEDIZU.DES"].size(), 120000u);
  Flow g;
  TempDir state;
  g.platform.stateDirectory = state.path();
  g.platform.linksFail = true;
  // The large files now play the earlier run. The small run after it fails at its last rename, so
  // all three must come back byte for byte from their copies.
  for (const auto& [name, bytes] : largest) g.dir.Write(name, bytes);
  StartRun(g);
  for (int i = 0; i < 3; ++i)
    MarkEntry(g.ctx, g.ctx.marks, g.ctx.currentRate, Shown(EntryFixture{}), "UTILS");
  g.platform.operationObserver = [&](std::string_view what, std::string_view file) {
    if (what == "rename" && file == "RIDEDIZU.CUR") {
      g.platform.faults = {g.platform.operationCount(), dos::kDeviceIo};
    }
  };
  ASSERT_FALSE(Exit(g, {}));
  EXPECT_EQ(g.ctx.err.ProgramLoc, ProgramLocation::kSaveMarks);
  for (const auto& [name, bytes] : largest) EXPECT_TRUE(g.dir.Read(name) == bytes) << name;
}

}  // namespace
}  // namespace librix
