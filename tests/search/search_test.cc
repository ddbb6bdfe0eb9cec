// Catalog visits as whole runs: the SEARCH OPTIONS menu, the prompt, the
// sequential search with every browsing key, the notices and the visited mark.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "support/catalog_entry.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::CrLf;
using test::Flow;

// An 80-column row made of texts at 1-based columns, trailing blanks removed,
// in the glyphs Flow::Row shows.
std::string At(std::initializer_list<std::pair<int, std::string>> parts) {
  // Parts are laid down in order, so a later one overwrites an earlier one:
  // ViewAllShowsTheFirstEntryExactly puts "Lib:" at column 2 into the leading blanks of
  // kFunctionKeys. A part must end by column 80, because text that runs past it lengthens the row
  // instead of being cut.
  std::string row(80, ' ');
  for (const auto& [col, text] : parts)
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  // The conversion waits until the parts are placed. Up to here a glyph is one byte and so one
  // column; its UTF-8 form takes three bytes and would shift whatever is placed to its right.
  // Callers therefore pass the four codes below as raw bytes, not as UTF-8 literals.
  std::string out;
  for (char c : row) {
    switch (static_cast<unsigned char>(c)) {
      case 0xC4:
        out += "─";
        break;
      case 0xFB:
        out += "√";
        break;
      case 0xF2:
        out += "≥";
        break;
      case 0xF3:
        out += "≤";
        break;
      default:
        out += c;
    }
  }
  return out;
}

using Entry = test::CatalogEntry;

// The preamble is two lines, the title and a blank, and the line counts expected on row 1 include
// them. With ctrlZ the text ends in a 0x1A byte, the DOS end-of-file mark; a test that appends
// text of its own passes false so that its line is really the last one.
std::string Catalog(const std::vector<Entry>& entries, bool ctrlZ = true) {
  std::string out = "Library catalog of the IBM Systems/Utilities Forum\r\n\r\n";
  for (const Entry& e : entries) {
    for (const std::string& line : test::EntryLines(e)) out += line + "\r\n";
  }
  if (ctrlZ) out += '\x1A';
  return out;
}

// The number shows up in the user ID, library, file name and count, so a screen tells which entry
// it shows. Keep i to one digit: 2 gives "[70002,1002]", the 12 characters that the tests compare,
// while 10 would give 14.
Entry Numbered(int i, const std::string& keywords) {
  Entry e;
  e.user = "[7000" + std::to_string(i) + ",100" + std::to_string(i) + "]";
  e.library = i;
  e.file = "FILE" + std::to_string(i) + ".ZIP/Bin";
  e.count = 100 * i;
  e.keywords = keywords;
  return e;
}

// A catalog dated 15 March 1992 (the reference day of every age below),
// searched sequentially.
void WriteCatalog(Flow& f, const std::string& name, const std::string& bytes) {
  // The date is set after the write, since writing the file gives it the current time. The index
  // comes last and keeps the visit from building one; a build would show its result first and use
  // up one key of the script.
  f.dir.Write(name, bytes);
  f.dir.SetTime(name, 1992, 3, 15);
  test::WriteTooLargeIndex(f.dir, name);
}

// Raw 0xC4 bytes, meant to be passed through At, which turns them into the glyphs that Flow::Row
// returns. The two lines below are plain ASCII and can be compared with a row directly.
const std::string kRule = "   " + std::string(74, '\xC4');
const std::string kKeyLine =
    " [ENTER]-Next Item   [ESC]-Quit   [F2]-Mark  [F3]-Continue Search   [HOME]-Top";
const std::string kFunctionKeys =
    "             [F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program";

// The bar of the main menu starts on Exit at row 10, and the first catalog stands at row 14, hence
// four Downs; a second catalog takes five. The key that follows decides how the visit begins:
// Enter brings SEARCH OPTIONS, Home goes straight to the last search.
void ChooseCatalog1(Flow& f, KeyCode key = keys::Enter) {
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, key});
}

TEST(VisitTest, SearchOptionsMenu) {
  Flow f;
  WriteCatalog(f, "UTILS.CAT", Catalog({Entry{}}));
  ChooseCatalog1(f);
  // The keys are queued beforehand and Run plays them. When they run out, the screen stays as the
  // last key left it, and the checks read that screen. scriptEnded tells such a run from one in
  // which the program exited by itself.
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(2), kFunctionKeys);
  EXPECT_EQ(f.Row(3), "");
  EXPECT_EQ(f.Row(4),
            "    CONTINUE SAME will continue the most recently specified search, even if");
  EXPECT_EQ(f.Row(5), "    you switch to another catalog.     Catalogs with √ have been visited.");
  EXPECT_EQ(f.AttrAt(4, 5), 0x1B);
  EXPECT_EQ(f.AttrAt(5, 54), 0x1B);
  EXPECT_EQ(f.Row(7), At({{1, "               Catalog Selected:"}, {35, "  UTILS"}}));
  EXPECT_EQ(f.AttrAt(7, 35), 0x30);
  EXPECT_EQ(f.Row(8), At({{1, kRule}}));
  EXPECT_EQ(f.Row(9), At({{33, "SEARCH OPTIONS"}}));
  EXPECT_EQ(f.Row(10), "");
  EXPECT_EQ(f.Row(11), "                   Select Option using   ↑↓   then [ENTER]");
  const char* left[] = {" View  All", " Keyword",       " File Name", " User ID",
                        " Library",   " CONTINUE SAME", "      Quit", "  .............."};
  const char* right[] = {" Avg Count/Week \xF3", " Avg Count/Week \xF2", " Total Count \xF3",
                         " Total Count \xF2",    " Weeks Old \xF3",      " Weeks Old \xF2",
                         " File Size \xF3",      " File Size \xF2"};
  // Items 1 to 8 fill the left column and 9 to 16 the right one, both on rows 13 to 20. Down goes
  // through the left column first, so from item 1 five Downs reach CONTINUE SAME, six Quit, seven
  // the dotted separator and fifteen the last item, File Size.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f.Row(13 + i), At({{20, left[i]}, {40, right[i]}})) << i;
  EXPECT_EQ(f.AttrAt(13, 20), 0x70);  // the bar on item 1
  EXPECT_EQ(f.AttrAt(14, 20), 0x1B);
  for (int r = 21; r <= 25; ++r) EXPECT_EQ(f.Row(r), "") << r;
}

TEST(VisitTest, ViewAllShowsTheFirstEntryExactly) {
  Flow f;
  // The second entry gives the first one an end: its header is the twelfth line read, which the
  // Rec counter then shows. That header must not appear in the first entry's rows.
  WriteCatalog(f, "UTILS.CAT", Catalog({Entry{}, Numbered(2, "OTHER")}));
  ChooseCatalog1(f);
  f.term.Press(keys::Enter);  // View All
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  // 2 preamble lines, 9 of the entry, the next header: 12 lines, entry 1.
  EXPECT_EQ(f.Row(1),
            At({{2, "Item"}, {6, "    1"}, {33, "LIBRIX v 1.11"}, {69, "Rec"}, {72, "      12"}}));
  EXPECT_EQ(f.AttrAt(1, 10), 0x1B);
  EXPECT_EQ(f.AttrAt(1, 79), 0x1B);
  EXPECT_EQ(f.Row(2), At({{1, kFunctionKeys}, {2, "Lib:"}, {9, " 1"}}));
  EXPECT_EQ(f.Row(4), "    The MARK option - [F2] - will generate two printable text files:");
  EXPECT_EQ(f.Row(5),
            "    RIDEDIZU.TXT with header info, and RIDEDIZU.DES with full descriptions.");
  EXPECT_EQ(f.AttrAt(4, 9), 0x1B);
  EXPECT_EQ(f.AttrAt(4, 23), 0x1B);
  EXPECT_EQ(f.AttrAt(4, 14), 0x13);
  EXPECT_EQ(f.Row(7), At({{1, "               Catalog Selected:"}, {35, "  UTILS"}}));
  // 140 days old: 20 weeks; 3909 downloads: 195 a week.
  EXPECT_EQ(f.Row(9),
            At({{1, "[70000,1001]    Lib:  1"}, {28, "UTILS"}, {62, "Avg/Wk:"}, {69, " 195"}}));
  EXPECT_EQ(f.Row(10), At({{1, "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91"},
                           {65, "Wks:"},
                           {69, "  20"}}));
  EXPECT_EQ(f.Row(11), "");
  EXPECT_EQ(f.Row(12), "  Title   : AUTOSIG Version 6.8b: CIS communications program");
  EXPECT_EQ(f.Row(13), "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES");
  EXPECT_EQ(f.Row(14), "");
  EXPECT_EQ(f.Row(15), "  AUTOSIG version 6.8B executable program file.");
  EXPECT_EQ(f.Row(16), "  Free software.");
  // Line n of an entry is shown on row n + 8, which leaves rows 9 to 22 for 14 lines. This entry
  // has eight lines of text and a blank separator, so nothing may show below row 16, neither the
  // next header nor leftovers of the menu.
  for (int r = 17; r <= 22; ++r) EXPECT_EQ(f.Row(r), "") << r;
  EXPECT_EQ(f.AttrAt(9, 1), 0x13);
  EXPECT_EQ(f.Row(23), At({{1, kRule}}));
  EXPECT_EQ(f.AttrAt(23, 4), 0x1B);
  EXPECT_EQ(f.Row(24), At({{1, "  [Sequential Search] on:"}, {28, " View  All"}, {49, "..All.."}}));
  EXPECT_EQ(f.AttrAt(24, 49), 0x30);
  EXPECT_EQ(f.Row(25), kKeyLine);
  EXPECT_EQ(f.AttrAt(25, 1), 0x1B);
}

TEST(VisitTest, KeywordSearchWithEnterAndF3ThenTheNotice) {
  Flow f;
  WriteCatalog(f, "UTILS.CAT",
               Catalog({Numbered(1, "TERMINAL"), Numbered(2, "MODEM HAYES"), Numbered(3, "Modem"),
                        Numbered(4, "DISK"), Numbered(5, "FAST MODEM")}));
  ChooseCatalog1(f);
  f.term.Press({keys::Down, keys::Enter});
  // Blanks around the word are dropped and the word is put in capitals, as "MODEM" on row 24
  // shows. The catalog text is not folded in the same way, which is why entry 3 with "Modem" is
  // passed over by F3.
  f.term.Type("  modem ");
  f.term.Press(keys::Enter);
  f.term.RecordScreens(true);
  f.term.Press({keys::Enter, keys::F3, keys::F3});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  const auto& screens = f.term.ScreensAtKeys();
  ASSERT_GE(screens.size(), 3u);
  // One screen is recorded per key, as it stood when the key was asked for. Counting from the end
  // skips the menu and prompt keys: size - 3 is what Enter answered, size - 2 what the first F3
  // answered. The screen after the last key is not in the list and is read through f.Row.
  const Grid* shown = &screens[screens.size() - 3];  // the screens at the last three keys
  auto userRow = [](const Grid& g) { return g.RowBytes(9).substr(0, 12); };
  EXPECT_EQ(userRow(shown[0]), "[70002,1002]");  // the first match
  EXPECT_EQ(userRow(shown[1]), "[70003,1003]");  // Enter: the next, untested
  EXPECT_EQ(userRow(shown[2]), "[70005,1005]");  // F3: the next match ("Modem" is no match)
  EXPECT_EQ(test::Trimmed(shown[0], 24),
            At({{1, "  [Sequential Search] on:"}, {28, " Keyword"}, {49, "MODEM"}}));
  // F3 at the last entry: the end of the catalog and the notice.
  EXPECT_EQ(f.Row(25), At({{1, "MODEM  Search done ... "}, {55, " [ENTER]  to Continue ..."}}));
  EXPECT_EQ(f.AttrAt(25, 1), 0x1B);
  EXPECT_EQ(f.Row(1), At({{33, "LIBRIX v 1.11"}}));  // the scan labels are gone
  EXPECT_EQ(f.Row(2), kFunctionKeys);
}

TEST(VisitTest, NoticeThenTheVisitedMarkInTheMainMenu) {
  Flow f;
  WriteCatalog(f, "UTILS.CAT", Catalog({Entry{}}));
  WriteCatalog(f, "ZIP.CAT", Catalog({Entry{}}));
  ChooseCatalog1(f);
  // With a single entry the second Enter finds no next one and brings the notice. The 'x' stands
  // for an arbitrary key: it closes the notice and ends the visit, and only the catalog visited
  // gets its mark.
  f.term.Press({keys::Enter, keys::Enter, 'x'});  // View All, next, the notice
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(14, 28, 12), "√ UTILS     ");
  EXPECT_EQ(f.Text(10, 42, 12), "  ZIP       ");
  EXPECT_EQ(f.AttrAt(10, 28), 0x70);  // the bar back on Exit
}

TEST(VisitTest, ContinueSameAcrossCatalogs) {
  Flow f;
  WriteCatalog(f, "A.CAT", Catalog({Numbered(1, "MODEM")}));
  WriteCatalog(f, "B.CAT", Catalog({Numbered(2, "DISK"), Numbered(3, "MODEM")}));
  ChooseCatalog1(f);
  f.term.Press({keys::Down, keys::Enter});
  f.term.Type("modem");
  // The first Esc leaves the entry for SEARCH OPTIONS, the second ends the visit. The bar is then
  // back on Exit, so the five Downs that follow are counted from there and reach B.
  f.term.Press({keys::Enter, keys::Esc, keys::Esc});  // Esc at the entry, Esc in the menu
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  for (int i = 0; i < 5; ++i) f.term.Press(keys::Down);
  f.term.Press(keys::Enter);  // CONTINUE SAME in B
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(7), At({{1, "               Catalog Selected:"}, {35, "  B"}}));
  // B begins with a DISK entry. Landing on entry 3 shows that the word typed in A is still in
  // force; a View All would have stopped at entry 2.
  EXPECT_EQ(f.Text(9, 1, 12), "[70003,1003]");
  EXPECT_EQ(f.Row(24), At({{1, "  [Sequential Search] on:"}, {28, " Keyword"}, {49, "MODEM"}}));
}

TEST(VisitTest, ContinueSameFirstIsViewAll) {
  Flow f;
  WriteCatalog(f, "A.CAT", Catalog({Numbered(1, "MODEM")}));
  ChooseCatalog1(f);
  // No search has been made in this run yet, so CONTINUE SAME has nothing to repeat and shows
  // everything, labelled as View All.
  for (int i = 0; i < 5; ++i) f.term.Press(keys::Down);
  f.term.Press(keys::Enter);
  f.Run();
  EXPECT_EQ(f.Row(24), At({{1, "  [Sequential Search] on:"}, {28, " View  All"}, {49, "..All.."}}));
  EXPECT_EQ(f.Text(9, 1, 12), "[70001,1001]");
}

TEST(VisitTest, HomeFromTheMainMenuRunsTheLastSearchAtOnce) {
  Flow f;
  WriteCatalog(f, "A.CAT", Catalog({Numbered(1, "MODEM")}));
  ChooseCatalog1(f, keys::Home);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(9, 1, 12), "[70001,1001]");
  // Home passes over the menu, so no item was chosen and columns 28 to 48 stay empty. Home pressed
  // at an entry differs: there the label of the running search stays, as
  // HomeAtAnEntryRestartsFromTheTop checks.
  EXPECT_EQ(f.Row(24), At({{1, "  [Sequential Search] on:"}, {49, "..All.."}}));
  EXPECT_EQ(f.Row(4),
            "    CONTINUE SAME will continue the most recently specified search, even if");
}

TEST(VisitTest, TheAnswerToTheBuildDecidesWhetherTheMenuComes) {
  // A catalog without an index: the visit builds one first. Home answering
  // its result runs the last search at once; any other key brings the menu.
  for (const KeyCode answer : {keys::Home, KeyCode{'x'}}) {
    Flow f;
    // Written without WriteCatalog on purpose, since its index file would suppress the build that
    // this test is about. The date is therefore set by hand.
    f.dir.Write("A.CAT", Catalog({Numbered(1, "MODEM")}));
    f.dir.SetTime("A.CAT", 1992, 3, 15);
    ChooseCatalog1(f);
    f.term.Press(answer);
    f.Run();
    ASSERT_TRUE(f.scriptEnded);
    EXPECT_TRUE(f.dir.Exists("A.INX"));
    if (answer == keys::Home) {
      EXPECT_EQ(f.Text(9, 1, 12), "[70001,1001]");
      EXPECT_EQ(f.Row(24), At({{1, "     [Indexed Search] on:"}, {49, "..All.."}}));
    } else {
      EXPECT_EQ(f.Row(9), At({{33, "SEARCH OPTIONS"}}));
      // Row 24 names the running search, so an empty row shows that the menu came up without one
      // having started.
      EXPECT_EQ(f.Row(24), "");
    }
  }
}

TEST(VisitTest, HomeAtAnEntryRestartsFromTheTop) {
  Flow f;
  WriteCatalog(f, "A.CAT", Catalog({Numbered(1, "X"), Numbered(2, "Y")}));
  ChooseCatalog1(f);
  f.term.RecordScreens(true);
  f.term.Press({keys::Enter, keys::Enter, keys::Home});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  // The last recorded screen is the one Home answered, entry 2. The live screen read below is what
  // Home led to, entry 1 again.
  EXPECT_EQ(f.term.ScreensAtKeys().back().RowBytes(9).substr(0, 12), "[70002,1002]");
  EXPECT_EQ(f.Text(9, 1, 12), "[70001,1001]");
  EXPECT_EQ(f.Row(4),
            "    CONTINUE SAME will continue the most recently specified search, even if");
  EXPECT_EQ(f.Row(24), At({{1, "  [Sequential Search] on:"}, {28, " View  All"}, {49, "..All.."}}));
}

TEST(VisitTest, EscAtTheLastEntryReturnsToTheMenuWithoutNotice) {
  Flow f;
  WriteCatalog(f, "A.CAT", Catalog({Numbered(1, "X")}));
  ChooseCatalog1(f);
  // Only the key differs from the notice test: at the last entry Enter would go on to "Search
  // done", while Esc must return to the menu and leave row 25 empty.
  f.term.Press({keys::Enter, keys::Esc});
  f.Run();
  EXPECT_EQ(f.Row(9), At({{33, "SEARCH OPTIONS"}}));
  EXPECT_EQ(f.Row(25), "");
}

TEST(VisitTest, EscWhileScanningEndsTheVisitWithoutNotice) {
  Flow f;
  std::vector<Entry> many;
  // None of the nine entries matches "modem", so the scan has no entry to stop at and Esc can only
  // meet it while it is running. Nine is also the most that Numbered can tell apart with IDs of
  // equal width.
  for (int i = 1; i <= 9; ++i) many.push_back(Numbered(i, "NOTHING"));
  WriteCatalog(f, "A.CAT", Catalog(many));
  ChooseCatalog1(f);
  f.term.Press(keys::Down);
  f.term.Press(keys::Enter);
  f.term.Type("modem");
  f.term.Press(keys::Enter);
  // Delivered during the scan and not at a key wait. The outcome differs from Esc at an entry: the
  // visit ends and the main menu returns, without SEARCH OPTIONS and without the notice.
  f.term.PressWhileBusy(keys::Esc);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Text(14, 28, 12), "√ A         ");  // back in the main menu, visited
  EXPECT_EQ(f.Row(25), "");
}

TEST(VisitTest, MenuKeys) {
  {  // F9 in the menu ends the run at once, without the mark
    Flow f;
    WriteCatalog(f, "A.CAT", Catalog({Entry{}}));
    ChooseCatalog1(f, keys::Enter);
    f.term.Press(keys::F9);
    f.Run();
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.Row(9), "     There are no 'Marked' items saved.");
  }
  {  // the separator shows the menu again; Quit ends the visit with the mark
    Flow f;
    WriteCatalog(f, "A.CAT", Catalog({Entry{}}));
    ChooseCatalog1(f, keys::Enter);
    // Seven Downs put the bar on the separator at row 20. Enter there starts nothing; the menu is
    // drawn afresh with the bar on item 1, which is why row 13 is expected lit and row 20 plain.
    for (int i = 0; i < 7; ++i) f.term.Press(keys::Down);
    f.term.Press(keys::Enter);
    f.Run();
    EXPECT_EQ(f.AttrAt(13, 20), 0x70);
    EXPECT_EQ(f.AttrAt(20, 20), 0x1B);
    EXPECT_EQ(f.Row(9), At({{33, "SEARCH OPTIONS"}}));

    Flow g;
    WriteCatalog(g, "A.CAT", Catalog({Entry{}}));
    ChooseCatalog1(g, keys::Enter);
    for (int i = 0; i < 6; ++i) g.term.Press(keys::Down);
    g.term.Press(keys::Enter);
    g.Run();
    EXPECT_EQ(g.Text(14, 28, 12), "√ A         ");
  }
  for (KeyCode key : {keys::F8, keys::Esc, keys::F1}) {  // back to the main menu, visited
    Flow f;
    WriteCatalog(f, "A.CAT", Catalog({Entry{}}));
    ChooseCatalog1(f, keys::Enter);
    f.term.Press(key);
    // F1 opens the instructions, which wait for a key of their own. Without this Esc the script
    // would end there, before the main menu and its mark appear.
    if (key == keys::F1) f.term.Press(keys::Esc);  // leaves the instructions
    f.Run();
    EXPECT_EQ(f.Text(14, 28, 12), "√ A         ") << key;
  }
}

TEST(VisitTest, EntryKeysF8AndF9) {
  {
    Flow f;
    WriteCatalog(f, "A.CAT", Catalog({Entry{}, Entry{}}));
    ChooseCatalog1(f);
    f.term.Press({keys::Enter, keys::F8});
    f.Run();
    EXPECT_EQ(f.Text(14, 28, 12), "√ A         ");
    EXPECT_EQ(f.Row(25), "");
  }
  {
    Flow f;
    WriteCatalog(f, "A.CAT", Catalog({Entry{}, Entry{}}));
    ChooseCatalog1(f);
    // F2 marks the entry so that F9 has something to print and stops at the print options; with
    // nothing marked, F9 ends the run without asking. Esc then completes the exit, so the program
    // finishes before it needs another key and scriptEnded stays false.
    f.term.Press({keys::Enter, keys::F2, keys::F9, keys::Esc});  // Esc: print nothing
    f.Run();
    EXPECT_EQ(f.status, 0);
    EXPECT_FALSE(f.scriptEnded);
  }
}

// F1 at an entry shows the instructions, then the visit ends and the main
// menu returns, whatever key leaves the instructions: the same in a
// sequential and in an indexed search.
TEST(VisitTest, F1AtAnEntryThenAnyKeyReturnsToTheMainMenuInBothSearches) {
  for (const KeyCode leaving : {keys::F9, keys::F1, keys::Esc, keys::Home, keys::Enter}) {
    // The whole final screen of each kind of search, sequential in [0] and indexed in [1].
    // Comparing them row by row at the end catches differences that the single checks inside the
    // loop don't look at.
    std::vector<std::string> rows[2];
    for (const bool indexed : {false, true}) {
      const std::string what = std::to_string(leaving) + (indexed ? ", indexed" : ", sequential");
      Flow f;
      f.dir.Write("A.CAT", Catalog({Entry{}, Entry{}}));
      f.dir.SetTime("A.CAT", 1992, 3, 15);
      if (!indexed) test::WriteTooLargeIndex(f.dir, "A.CAT");
      ChooseCatalog1(f);
      // Without the oversized index the visit first builds one and waits at its result. This extra
      // key brings the menu, so the keys after it mean the same in both passes; Home would not do,
      // as it skips the menu.
      if (indexed) f.term.Press('x');  // the build's result
      f.term.Press(keys::Enter);       // View All
      f.term.Press({keys::F1, leaving});
      f.term.RecordScreens(true);
      f.Run();
      ASSERT_TRUE(f.scriptEnded) << what << ": the run goes on";
      const auto& screens = f.term.ScreensAtKeys();
      ASSERT_GE(screens.size(), 2u) << what;
      // The last two keys were F1 and the leaving key. The screen F1 answered is the entry, and
      // the one the leaving key answered is the instructions.
      const Grid& entry = screens[screens.size() - 2];
      const Grid& instructions = screens.back();
      EXPECT_EQ(test::Trimmed(entry, 24).substr(0, 25),
                indexed ? "     [Indexed Search] on:" : "  [Sequential Search] on:");
      EXPECT_EQ(test::Trimmed(instructions, 3),
                "         The catalog files to be viewed must be in the "
                "long description fromat")
          << what << ": the instructions";
      EXPECT_EQ(f.Row(7), "                  Select Catalog using   ↑↓←→   then [ENTER]")
          << what << ": the main menu";
      EXPECT_EQ(f.Text(14, 28, 12), "√ A         ") << what;
      for (int r = 1; r <= 25; ++r) rows[indexed ? 1 : 0].push_back(f.Row(r));
    }
    EXPECT_EQ(rows[0], rows[1]) << leaving;
  }
}

TEST(VisitTest, PromptOfBlanksIsViewAllUnderTheChosenLabel) {
  Flow f;
  WriteCatalog(f, "A.CAT", Catalog({Entry{}}));
  ChooseCatalog1(f);
  for (int i = 0; i < 15; ++i) f.term.Press(keys::Down);  // File Size >=
  // The script stops here with the prompt open, so the first run checks the empty field and its
  // cursor. The second run repeats the walk and fills the field, to see what blanks lead to.
  f.term.Press(keys::Enter);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(21), At({{1, " Enter Search string for:"}, {27, " File Size \xF2"}}));
  EXPECT_EQ(f.AttrAt(21, 47), 0x70);
  EXPECT_TRUE(f.screen.cursor().visible);
  EXPECT_EQ(f.screen.cursor().row, 21);
  EXPECT_EQ(f.screen.cursor().col, 47);

  Flow g;
  WriteCatalog(g, "A.CAT", Catalog({Entry{}}));
  ChooseCatalog1(g);
  for (int i = 0; i < 15; ++i) g.term.Press(keys::Down);
  g.term.Press(keys::Enter);
  g.term.Type("   ");
  g.term.Press(keys::Esc);  // Esc accepts the field too
  g.Run();
  // The label stays that of the chosen item although the search shows everything: a field of
  // blanks sets no threshold, so "..All.." stands where the value would be.
  EXPECT_EQ(g.Row(24),
            At({{1, "  [Sequential Search] on:"}, {28, " File Size \xF2"}, {49, "..All.."}}));
  EXPECT_FALSE(g.screen.cursor().visible);
}

TEST(VisitTest, ThresholdSearchThroughTheMenu) {
  Flow f;
  Entry small = Numbered(1, "A");
  small.size = 99999;
  Entry exact = Numbered(2, "B");
  exact.size = 100000;
  WriteCatalog(f, "A.CAT", Catalog({small, exact}));
  ChooseCatalog1(f);
  for (int i = 0; i < 15; ++i) f.term.Press(keys::Down);
  f.term.Press(keys::Enter);
  // The blank inside the number is skipped. Were reading to stop there, the threshold would be 100
  // and entry 1 with 99999 bytes would come first. Read as 100000 it rejects 99999 and accepts
  // exactly 100000, so the bound is inclusive. Row 24 keeps the text as typed.
  f.term.Type("100 000");
  f.term.Press(keys::Enter);
  f.Run();
  EXPECT_EQ(f.Text(9, 1, 12), "[70002,1002]");
  EXPECT_EQ(f.Text(24, 49, 7), "100 000");
}

// Files that are not catalogs.

TEST(FormatNoticeTest, RealCatalogsOfOlderLayoutsAreRefused) {
  const char* names[] = {"PBLIB.CAT", "ICONLI.CAT", "KBFIX.CAT",  "DISPRE.CAT",
                         "LOOK.CAT",  "ZAPDEB.CAT", "ZAPTRE.CAT", "TALK.CAT"};
  for (const char* name : names) {
    Flow f;
    const std::string source =
        std::string(LIBRIX_SOURCE_DIR "/tests/fixtures/real-catalogs/") + name;
    // The run works on a copy in the test's own directory, because the index file is written next
    // to the catalog and the fixtures must stay as they are.
    std::filesystem::copy_file(source, f.dir.PathOf(name));
    ::chmod(f.dir.PathOf(name).c_str(), 0644);
    test::WriteTooLargeIndex(f.dir, name);
    ChooseCatalog1(f);
    f.term.Press(keys::Enter);
    f.Run();
    ASSERT_TRUE(f.scriptEnded) << name;
    EXPECT_EQ(f.Row(13),
              "  ║        This file appears to be an improper format for LIBRIX.         ║")
        << name;
    EXPECT_EQ(f.Row(25), At({{1, " [ESC] -To Quit"}, {55, " [ENTER]  to Continue ..."}})) << name;
  }
}

TEST(FormatNoticeTest, NoticeBoxAndSample) {
  Flow f;
  // The first header line says "lib" in lower case only.
  WriteCatalog(f, "BAD.CAT",
               CrLf({"Catalog", "[70000,1001]    lib:  1", "ATO68B.EXE/Bin  Bytes: 1, Count: 1"}));
  ChooseCatalog1(f);
  f.term.Press(keys::Enter);  // View All
  // Turned on for the notice, which is the screen at the last key. The sample that this key opens
  // is the final screen, read through f.Row further down.
  f.term.RecordScreens(true);
  f.term.Press(keys::Enter);  // the sample
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  const Grid& notice = f.term.ScreensAtKeys().back();
  const std::string box(71, ' ');
  std::string bar;
  // Appended one at a time because the glyph is three bytes in UTF-8, so the fill constructor of
  // std::string, which repeats a single char, can't produce it. The blanks of the box need no such
  // care.
  for (int i = 0; i < 71; ++i) bar += "═";
  EXPECT_EQ(test::Trimmed(notice, 9), "");
  EXPECT_EQ(test::Trimmed(notice, 11), "  ╔" + bar + "╗");
  EXPECT_EQ(test::Trimmed(notice, 12), "  ║" + box + "║");
  EXPECT_EQ(test::Trimmed(notice, 13),
            "  ║        This file appears to be an improper format for LIBRIX.         ║");
  EXPECT_EQ(test::Trimmed(notice, 14),
            "  ║        Select another file to search, if you have one in the          ║");
  EXPECT_EQ(test::Trimmed(notice, 15),
            "  ║        correct format.  Otherwise, Exit the program.                  ║");
  EXPECT_EQ(test::Trimmed(notice, 17),
            "  ║        To see a sample of the correct format, press [ENTER]           ║");
  EXPECT_EQ(test::Trimmed(notice, 20), "  ╚" + bar + "╝");
  EXPECT_EQ(notice.At(13, 5).attr, 0x1B);
  EXPECT_EQ(test::Trimmed(notice, 2), kFunctionKeys);  // the library label cleared
  EXPECT_EQ(notice.At(25, 1).attr, 0x30);
  EXPECT_EQ(notice.At(25, 8).attr, 0x1B);

  // The record is 23 characters long and 32 blanks follow, which puts the arrow at column 56,
  // where the attribute is checked next.
  EXPECT_EQ(f.Row(9), "[70000,1001]    lib:  1" + std::string(32, ' ') + "◄── Current Record");
  EXPECT_EQ(f.AttrAt(9, 56), 0x9B);
  EXPECT_EQ(f.Row(10), At({{1, kRule}}));
  EXPECT_EQ(f.Row(11), "[70000,1001]    Lib:  1" + std::string(34, ' ') + "←─ Proper Format");
  EXPECT_EQ(f.Row(12),
            "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91" + std::string(10, ' ') + "↓");
  EXPECT_EQ(f.Row(14), "  Title   : AUTOSIG Version 6.8b: CIS communications program");
  EXPECT_EQ(f.Row(22), "  file. Run from DOS prompt to extract. Free software.");
  EXPECT_EQ(f.AttrAt(22, 3), 0x1B);
  EXPECT_EQ(f.Row(25), At({{55, " [ENTER]  to Continue ..."}}));
}

TEST(FormatNoticeTest, HostileFiles) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The byte set to
  // zero below guarantees at least one NUL, whatever the generator yields.
  std::mt19937 rng(7);
  std::string binary(20000, '\0');
  for (char& c : binary) c = static_cast<char>(rng() % 256);
  binary[100] = '\0';
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += "text line " + std::to_string(i) + "\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::string current;  // row 9 of the sample screen, up to column 54
  };
  const Case cases[] = {
      {"binary", binary, ""},
      {"empty", "", ""},
      {"blank lines", CrLf({"", "", "", "", "", "", "", "", "", ""}), ""},
      {"sixty lines", sixty, "text line 51"},
      {"CR only", std::string(300, 'x') + "\r" + std::string(300, 'y') + "\r", ""},
  };
  for (const Case& c : cases) {
    Flow f;
    WriteCatalog(f, "X.CAT", c.bytes);
    ChooseCatalog1(f);
    f.term.Press({keys::Enter, keys::Enter});
    f.Run();
    ASSERT_TRUE(f.scriptEnded) << c.name;
    EXPECT_EQ(f.Text(9, 56, 18), "◄── Current Record") << c.name;
    // Random bytes have no expected text for the current record, so this case checks only the
    // arrow. Comparing with a std::string compares the characters; two const char pointers would
    // compare addresses.
    if (c.name != std::string("binary")) {
      EXPECT_EQ(f.Row(9).substr(0, c.current.size()), c.current) << c.name;
    }
  }
}

TEST(SearchTest, HugeEntryAndOverLongLine) {
  Flow f;
  Entry big = Numbered(1, "BIG");
  big.description.clear();
  for (int i = 1; i <= 9990; ++i) big.description.push_back("  line " + std::to_string(i));
  big.description.push_back(std::string(200000, 'L'));  // beyond any buffer
  big.description.push_back("  the last line");
  WriteCatalog(f, "A.CAT", Catalog({big, Numbered(2, "NEXT")}));
  ChooseCatalog1(f);
  f.term.RecordScreens(true);
  f.term.Press({keys::Enter, keys::Enter});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  const Grid& first = f.term.ScreensAtKeys().back();
  EXPECT_EQ(test::Trimmed(first, 21), "  line 7");  // slot 13: line 13 of the entry
  EXPECT_EQ(test::Trimmed(first, 22), "");          // slot 14: its last line, the separator
  // However long the entry is, it counts as one item, and the next Enter must land on the header
  // of entry 2.
  EXPECT_EQ(first.RowBytes(1).substr(0, 11), " Item    1 ");
  EXPECT_EQ(f.Text(9, 1, 12), "[70002,1002]");
  EXPECT_EQ(f.Row(13), "  Keywords: NEXT");
}

TEST(SearchTest, UnixLineEndsAndNoFinalLineEnd) {
  Flow f;
  std::string bytes = Catalog({Numbered(1, "ONE"), Numbered(2, "TWO")}, false);
  std::string lf;
  for (char c : bytes) {
    if (c != '\r') lf += c;
  }
  lf += "  a last line without its line end";
  WriteCatalog(f, "A.CAT", lf);
  ChooseCatalog1(f);
  f.term.Press({keys::Enter, keys::Enter});
  f.Run();
  EXPECT_EQ(f.Text(9, 1, 12), "[70002,1002]");
  EXPECT_EQ(f.Row(13), "  Keywords: TWO");
  EXPECT_EQ(f.Row(18), "  a last line without its line end");  // whole, not without its last byte
}

}  // namespace
}  // namespace librix

namespace librix {
namespace {

// The bundled samples have the file names of their time: six characters, a
// dot and three at most, so that the index record holds every name whole.
TEST(SamplesTest, FileNamesHaveAtMostTenCharacters) {
  int names = 0;
  for (const char* catalog : {"UTILS.CAT", "COMM.CAT", "PROG.CAT"}) {
    std::ifstream in(std::string(LIBRIX_SOURCE_DIR) + "/samples/" + catalog, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(bytes.empty()) << catalog;
    bool afterHeader = false;
    // Walks the CRLF-ended lines; text after the last CRLF is not looked at. The flag set at the
    // foot of the loop makes the line after a header, one that begins with '[', the file line,
    // whose name runs up to the '/'.
    for (size_t pos = 0, end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
      const std::string line = bytes.substr(pos, end - pos);
      if (afterHeader) {
        const std::string name = line.substr(0, line.find('/'));
        EXPECT_LE(name.size(), 10u) << catalog << ": " << line;
        ++names;
      }
      afterHeader = !line.empty() && line[0] == '[';
    }
  }
  // The exact total, 950, also guards the loop above: had it recognized no headers, the length
  // check would never have run and the test would pass without having looked at a name.
  EXPECT_EQ(names, 300 + 250 + 400);
}

// The bundled samples: a keyword search shows exactly the entries whose
// first keyword line holds the word, in catalog order, then the notice.
TEST(SamplesTest, KeywordSearchOverTheUtilitiesSample) {
  const std::string path = std::string(LIBRIX_SOURCE_DIR) + "/samples/UTILS.CAT";
  test::Flow f;
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty());
  f.dir.Write("UTILS.CAT", bytes);
  test::WriteTooLargeIndex(f.dir, "UTILS.CAT");
  // The expected list is worked out from the raw bytes with a small parser of its own, so that the
  // search is not checked against itself.
  std::vector<std::string> expected;  // the user-ID fields of the matching entries
  std::string header;
  int lineOfEntry = 0;
  for (size_t pos = 0; pos < bytes.size();) {
    size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(pos, end - pos);
    pos = end + 2;
    if (!line.empty() && line[0] == '[') {
      header = line.substr(0, 12);
      lineOfEntry = 1;
    } else if (lineOfEntry > 0) {
      ++lineOfEntry;
    }
    if (lineOfEntry == 5 && line.find("VIRUS") != std::string::npos) expected.push_back(header);
  }
  ASSERT_GT(expected.size(), 5u);
  f.term.Press(
      {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Down, keys::Enter});
  f.term.Type("virus");
  f.term.Press(keys::Enter);
  f.term.RecordScreens(true);
  // One F3 for each expected entry: the first F3 answers the first match, and the last one answers
  // the last match and runs on to the notice.
  for (size_t i = 0; i < expected.size(); ++i) f.term.Press(keys::F3);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  const auto& screens = f.term.ScreensAtKeys();
  ASSERT_GE(screens.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    // The last expected.size() screens are those at the F3 keys, so entry i of the list belongs to
    // the screen that the F3 with the same index answered. The screens before them are menus and
    // the prompt.
    const Grid& g = screens[screens.size() - expected.size() + i];
    EXPECT_EQ(g.RowBytes(9).substr(0, 12), expected[i]) << i;
    EXPECT_NE(g.RowBytes(13).find("VIRUS"), std::string::npos) << i;
  }
  EXPECT_EQ(f.Row(25).substr(0, 23), "VIRUS  Search done ... ");
}

}  // namespace
}  // namespace librix
