// The Instructions screen: the built-in page and the help file, page by page.
#include "help/instructions.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "help/help_file.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

const std::string kEntry = test::OneEntryCatalog();

// Screen rows 2 to 23 must show these texts after four blanks, kBuiltIn[r - 2] on row r. The
// comparison is character by character apart from trailing blanks, so the spelling here has to
// stay exactly as the screen has it. The first text is blank, so kBuiltIn[1] on row 3 is what
// other tests look for to recognise this page.
const char* const kBuiltIn[22] = {
    " ",
    "     The catalog files to be viewed must be in the long description fromat",
    "     used by the IBMNET forums on CompuServe as of Jan., 1992.  One or ",
    "     more of these must be available to the program for it to do anything",
    "     useful.  They MUST have an extension of \".CAT\" and be located in the",
    "     current directory.",
    " ",
    "     The program will generate a default configuration file, LIBRIX.CNF,",
    "     for baud rates and $ charges.  This can be altered within the program",
    "     using the \"Change Rates\" option.  The program will also generate an",
    "     index file for each *.CAT file as it is requested, if memory is avail-",
    "     able.  This improves the speed of searching.",
    " ",
    "     Basic Menu Functions are:     Exit...........To quit",
    "                                   Instructions...This option",
    "                                   Change Rates...Change baud/$ per hour",
    "                                   Catalog selections to search",
    " ",
    "     For more detailed help, place the file \"LIBRIX.HLP\" in the same",
    "     directory as the catalog files before executing the program.",
    " ",
    "     Complete instructions are avialable for printing in \"LIBRIX.DOC\".",
};

// The left part takes 20 columns and the gap 34, so the [ENTER] part begins at column 55. The
// error report in the overlong-line test puts its own [ENTER] part in that same place.
const std::string kPageKeyRow =
    "     [ESC ]- To Quit" + std::string(34, ' ') + " [ENTER]  to Continue ...";

// The last line gets its CR LF too, so a file of 23 lines ends exactly where a page does, and a
// stray empty line after it would show up as an extra page.
std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Help line " + std::to_string(i) + "\r\n";
  return text;
}

// A flow with one catalog and, when given, LIBRIX.HLP.
struct HelpFlow : Flow {
  // No value and an empty string differ: without a value no LIBRIX.HLP is written and the built-in
  // page is expected, while "" writes a file of no bytes, which gives a blank page.
  explicit HelpFlow(const std::optional<std::string>& help = std::nullopt) {
    dir.Write("A.CAT", kEntry);
    if (help) dir.Write("LIBRIX.HLP", *help);
    term.RecordScreens(true);
  }
  // The screen as the nth key of the run was read (0 = the first).
  std::string RowAtKey(size_t n, int r) const {
    return test::Trimmed(term.ScreensAtKeys().at(n), r);
  }
  // Looks at the screen as it stands when the run stops, not at a recorded one. Two separate signs
  // must agree, the Exit item on row 10 and [F1] on row 2, so a help page that merely mentions one
  // of them does not pass.
  bool OnMainMenu() const {
    return Text(10, 28, 12) == "    Exit    " && Row(2).find("[F1]") != std::string::npos;
  }
};

// The page rows 2 to 24 as shown when key n was read.
void ExpectPage(const HelpFlow& f, size_t n, const std::vector<std::string>& lines) {
  // A page holds 23 lines. Rows past the end of `lines` must be blank, which also catches text
  // left over from the page before.
  for (int r = 2; r <= 24; ++r) {
    const size_t i = static_cast<size_t>(r - 2);
    // The screen row comes back trimmed, so the expected text loses its trailing blanks too; an
    // empty line becomes "" and not four blanks.
    std::string want = i < lines.size() ? "    " + lines[i] : "";
    while (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(f.RowAtKey(n, r), want) << "row " << r << " at key " << n;
  }
  EXPECT_EQ(f.RowAtKey(n, 25), kPageKeyRow) << "at key " << n;
}

std::vector<std::string> HelpLines(int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i <= to; ++i) lines.push_back("Help line " + std::to_string(i));
  return lines;
}

TEST(InstructionsTest, BuiltInPageFromTheMenuAndFromF1) {
  for (bool viaF1 : {false, true}) {
    HelpFlow f;
    if (viaF1) {
      f.term.Press(keys::F1);
    } else {
      f.term.Press({keys::Down, keys::Enter});
    }
    f.Run();
    // The script runs out while the page waits for a key, so the screen left behind after Run is
    // the page itself. The other tests that read Row after Run rely on the same thing.
    ASSERT_TRUE(f.scriptEnded);
    const size_t n = f.term.ScreensAtKeys().size();
    f.term.RecordScreens(false);
    for (int r = 2; r <= 23; ++r) {
      std::string want = std::string("    ") + kBuiltIn[r - 2];
      while (want.back() == ' ') want.pop_back();
      EXPECT_EQ(f.Row(r), want) << r;
    }
    // The built-in page has 22 lines, one fewer than the page has room for.
    EXPECT_EQ(f.Row(24), "");
    EXPECT_EQ(f.Row(25), kPageKeyRow);
    // Columns 5 and 11 are the ends of the part with "[ESC ]", 12 and 20 the ends of "- To Quit",
    // so these four checks fix where the colour changes.
    EXPECT_EQ(f.AttrAt(25, 5), 0x30);
    EXPECT_EQ(f.AttrAt(25, 11), 0x30);
    EXPECT_EQ(f.AttrAt(25, 12), 0x1B);
    EXPECT_EQ(f.AttrAt(25, 20), 0x1B);
    EXPECT_EQ(f.AttrAt(3, 10), 0x13);
    EXPECT_EQ(f.Row(1), std::string(32, ' ') + "LIBRIX v 1.11");
    EXPECT_EQ(f.term.Beeps(), 0);
    // A screen is recorded for a key that is delivered, not for the read that finds the script
    // empty. F1 alone gives 1, Down and Enter give 2; more would mean the page had swallowed a
    // key.
    EXPECT_EQ(n, viaF1 ? 1u : 2u);
  }
  // Any key returns to the main menu.
  for (KeyCode key : {keys::Enter, keys::Esc, KeyCode{'x'}, keys::F9}) {
    HelpFlow f;
    f.term.Press({keys::F1, key});
    f.Run();
    ASSERT_TRUE(f.scriptEnded);
    EXPECT_TRUE(f.OnMainMenu()) << key;
  }
}

// Exactly 23 lines fill the page. Keys count from 0, so 'x' is key 2 and its screen is the page;
// that one key must lead straight to the main menu, with no blank second page.
TEST(InstructionsTest, HelpFileOfOnePage) {
  HelpFlow f(NumberedLines(23));
  f.term.Press({keys::Down, keys::Enter, 'x'});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  ExpectPage(f, 2, HelpLines(1, 23));
  EXPECT_TRUE(f.OnMainMenu());
}

// One line more than a page holds. Key 1 is read on the first page and key 2 on the second, where
// rows 3 to 24 must have been cleared. Keys other than Esc turn the page just as Enter does.
TEST(InstructionsTest, HelpFileOfTwentyFourLines) {
  HelpFlow f(NumberedLines(24));
  f.term.Press({keys::F1, 'x', 'y'});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  ExpectPage(f, 1, HelpLines(1, 23));
  ExpectPage(f, 2, HelpLines(24, 24));
  EXPECT_TRUE(f.OnMainMenu());
}

// 46 lines are two full pages of 23, so the end of the file has to be noticed before a third page
// is begun.
TEST(InstructionsTest, HelpFileOfFortySixLinesHasNoEmptyThirdPage) {
  HelpFlow f(NumberedLines(46));
  f.term.Press({keys::F1, keys::Enter, keys::Enter});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  ExpectPage(f, 1, HelpLines(1, 23));
  ExpectPage(f, 2, HelpLines(24, 46));
  EXPECT_TRUE(f.OnMainMenu());
  // Every visit starts again at the first line.
  HelpFlow g(NumberedLines(46));
  g.term.Press({keys::F1, keys::Enter, keys::Enter, keys::F1});
  g.Run();
  ASSERT_TRUE(g.scriptEnded);
  EXPECT_EQ(g.Row(2), "    Help line 1");
}

TEST(InstructionsTest, EscOnAnyPageReturns) {
  for (int pages : {0, 1}) {
    // 70 lines make four pages (3 x 23 + 1), so pages are still left to show when Esc is pressed
    // on the first or the second.
    HelpFlow f(NumberedLines(70));
    f.term.Press(keys::F1);
    for (int i = 0; i < pages; ++i) f.term.Press(keys::Enter);
    f.term.Press(keys::Esc);
    f.Run();
    ASSERT_TRUE(f.scriptEnded);
    EXPECT_TRUE(f.OnMainMenu()) << pages;
    // F1, the Enters and Esc were all read, and the script ended at the main menu's own read.
    EXPECT_EQ(f.term.ScreensAtKeys().size(), static_cast<size_t>(pages) + 2);
  }
}

// The page still appears and waits for a key although there is nothing to show. The second run
// checks that one key then leaves it.
TEST(InstructionsTest, EmptyHelpFileGivesOneBlankPage) {
  HelpFlow f("");
  f.term.Press(keys::F1);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(f.Row(r), "") << r;
  EXPECT_EQ(f.Row(25), kPageKeyRow);
  f.term.RecordScreens(false);
  HelpFlow g("");
  g.term.Press({keys::F1, 'x'});
  g.Run();
  EXPECT_TRUE(g.OnMainMenu());
}

TEST(InstructionsTest, LongLinesRunOnAndFileEndsAreHonoured) {
  // An 80-character line runs 4 characters into the next row, where the next
  // line starts at column 5; a 0x1A ending a line is dropped; CR alone and
  // LF alone end lines; the last line needs no line end.
  const std::string line1 = std::string(76, 'x') + "TAIL";
  HelpFlow f(line1 + "\r\nnext\x1A\r\nthird\rfourth\nlast");
  f.term.Press(keys::F1);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  // Text starts at column 5, so 76 characters fill the row to column 80. TAIL lands in columns 1
  // to 4 of row 3, and "next" follows from column 5 without wiping it.
  EXPECT_EQ(f.Row(2), "    " + std::string(76, 'x'));
  EXPECT_EQ(f.Row(3), "TAILnext");
  EXPECT_EQ(f.Row(4), "    third");
  EXPECT_EQ(f.Row(5), "    fourth");
  EXPECT_EQ(f.Row(6), "    last");
  EXPECT_EQ(f.Row(7), "");
}

// Lines read before the overlong one are kept and shown after the report; "after", which follows
// it, never appears.
TEST(InstructionsTest, OverlongLineIsReportedAndTheFileGivenUp) {
  HelpFlow f("one\r\ntwo\r\nthree\r\n" + std::string(300, 'L') + "\r\nafter\r\n");
  // Instructions, the report's key, the page's key; Instructions again and its
  // key; then leave.
  f.term.Press({keys::Down, keys::Enter, 'x', 'y', keys::F1, 'z', keys::Esc});
  f.Run();
  // Esc on the main menu really ends this run, so the exit status is checked here where other
  // tests check that the script ran out.
  ASSERT_EQ(f.status, 0);
  const auto& screens = f.term.ScreensAtKeys();
  ASSERT_EQ(screens.size(), 7u);
  // The message takes 47 columns and the 7 blanks bring it to 54, so the [ENTER] part stands where
  // the normal key row has it.
  EXPECT_EQ(f.RowAtKey(2, 25), " [Program Loc  11]  DOS error: Buffer too small" +
                                   std::string(7, ' ') + " [ENTER]  to Continue ...");
  EXPECT_EQ(screens[2].At(25, 1).attr, 0x40);
  // The report comes before the page is drawn: the three good lines are not on the screen yet.
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(f.RowAtKey(2, r), "") << r;
  // The page after the report: the report's pause took the quit key away.
  const std::vector<std::string> left = {"    one", "    two", "    three"};
  for (int r = 2; r <= 24; ++r) {
    EXPECT_EQ(f.RowAtKey(3, r), r <= 4 ? left[static_cast<size_t>(r - 2)] : "") << r;
  }
  EXPECT_EQ(f.RowAtKey(3, 25), std::string(54, ' ') + " [ENTER]  to Continue ...");
  EXPECT_EQ(f.RowAtKey(4, 10).substr(0, 35), std::string(31, ' ') + "Exit")
      << "back on the main menu";
  // The second visit goes straight to the page, with the full key row back. It shows the three
  // lines and not the built-in page, and the single beep counted below means the error was not
  // reported again.
  ExpectPage(f, 5, {"one", "two", "three"});
  EXPECT_EQ(f.term.Beeps(), 1);
  EXPECT_FALSE(f.ctx.help.helpFileMode);
  EXPECT_FALSE(f.ctx.err.FatalError);
  EXPECT_EQ(f.Row(9), "     There are no 'Marked' items saved.");
  EXPECT_TRUE(f.dir.Exists("LIBRIX.CNF")) << "the run ends normally";
}

TEST(InstructionsTest, HelpFileGoneSinceStartUpGivesOneBlankPage) {
  HelpFlow f(NumberedLines(30));
  // StartUp and MainMenu are called separately, without Run, so that the file can be removed
  // between them. The end of the script then reaches the test as a ScriptEnded exception.
  ASSERT_EQ(StartUp(f.ctx, f.options), StartupResult::kMainMenu);
  std::filesystem::remove(f.dir.PathOf("LIBRIX.HLP"));
  f.term.Press({keys::F1, keys::Enter});
  EXPECT_THROW(MainMenu(f.ctx), ScriptEnded);
  ExpectPage(f, 1, {});
  EXPECT_EQ(f.term.ScreensAtKeys().size(), 2u) << "one page, then the main menu";
  EXPECT_EQ(f.term.Beeps(), 0);
  EXPECT_TRUE(f.OnMainMenu());
  EXPECT_FALSE(f.ctx.err.FatalError);
}

// The choice between help file and built-in page is made in StartUp; MainMenu does not look for
// the file again.
TEST(InstructionsTest, HelpFileAddedAfterStartUpIsNotNoticed) {
  HelpFlow f;
  ASSERT_EQ(StartUp(f.ctx, f.options), StartupResult::kMainMenu);
  f.dir.Write("LIBRIX.HLP", NumberedLines(3));
  f.term.Press(keys::F1);
  EXPECT_THROW(MainMenu(f.ctx), ScriptEnded);
  EXPECT_EQ(f.Row(3), std::string("    ") + kBuiltIn[1]);
}

// The reader on its own: how lines end, how long they may be, and that any
// bytes at all end in lines or an error.
TEST(HelpFileReaderTest, LinesOfAFile) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    DosError error;  // of the read after those lines
  };
  // The longest line accepted, not counting its line end. A 160th byte is too many unless it is a
  // 0x1A that ends the line and is dropped.
  const std::string max(159, 'm');
  // Only CR followed by LF is a pair: "\r\r\n" and "\n\r" each end two lines, the second one
  // empty. Just one 0x1A is dropped, and only at the end of a line; elsewhere it is ordinary text
  // and does not end the file. "\x1A" and "b" are separate literals because the b would otherwise
  // be read as another hex digit, and the explicit length 7 keeps the bytes after the NUL.
  const std::vector<Case> cases = {
      {"a\r\nb\r\n", {"a", "b"}, dos::kOk},
      {"a\r\r\nb", {"a", "", "b"}, dos::kOk},
      {"a\n\rb", {"a", "", "b"}, dos::kOk},
      {"\x1A", {""}, dos::kOk},
      {"a\x1A\x1A\r\n", {"a\x1A"}, dos::kOk},
      {"\x1A"
       "b\r\n",
       {"\x1A"
        "b"},
       dos::kOk},
      {max + "\r\n" + max, {max, max}, dos::kOk},
      {max + "\x1A\r\n", {max}, dos::kOk},
      {"ok\r\n" + max + "m\r\n", {"ok"}, dos::kBufferTooSmall},
      {std::string(5000, 'z'), {}, dos::kBufferTooSmall},
      {std::string("\0\x07\x1B[2J\xFF", 7) + "\r\n",
       {std::string("\0\x07\x1B[2J\xFF", 7)},
       dos::kOk},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.Write("LIBRIX.HLP", c.bytes);
    Platform platform(dir.path());
    HelpFileReader reader(platform);
    ASSERT_EQ(reader.Open("LIBRIX.HLP"), dos::kOk);
    std::vector<std::string> lines;
    DosError error = dos::kOk;
    // The cap of 100 lines turns a reader that never reaches its end into a failed comparison and
    // not a hang.
    while (!reader.AtEnd() && lines.size() < 100) {
      std::string line;
      error = reader.ReadLine(line);
      // Leaving here keeps the failing code in `error` for the check below and keeps the
      // unfinished line out of `lines`.
      if (error != dos::kOk) break;
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines) << c.bytes.substr(0, 20);
    EXPECT_EQ(error, c.error) << c.bytes.substr(0, 20);
    EXPECT_EQ(reader.Close(), dos::kOk);
  }
}

// `count` lines of 100 q's, each with CR LF: 40 of them fill all but the
// last 16 bytes of the reader's first 4096-byte block.
std::string QLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(100, 'q') + "\r\n";
  return text;
}

std::vector<std::string> QLineList(int count) {
  return std::vector<std::string>(static_cast<size_t>(count), std::string(100, 'q'));
}

std::vector<std::string> Plus(std::vector<std::string> lines, std::vector<std::string> more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Lines across the reader's blocks: a line end split between two blocks is
// one line end, a line held in two blocks comes whole, and a line too long
// is known from the bytes it has, whichever block they are in. `faultAt`
// fails that operation of the file (the open is 1, each block read one more):
// a line is read no further than it needs.
TEST(HelpFileReaderTest, LinesAcrossBlocks) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    DosError error;  // of the read after those lines
    int faultAt = 0;
  };
  // After QLines(40), 4080 bytes, these 15 reach byte 4095, so the character that follows is the
  // last one of the first block.
  const std::string r15(15, 'r');
  // With 150 s's, 16 lie in the first block and 134 in the second. A CR that ends a block forces
  // the next read, to see whether an LF follows; if that read fails, the line before the CR is not
  // returned either. In the last case 1036 s's are already in the first block, so the answer is
  // kBufferTooSmall and the fault set on operation 3 is never met.
  const Case cases[] = {
      {"CR LF across blocks", QLines(40) + r15 + "\r\nnext\r\n", Plus(QLineList(40), {r15, "next"}),
       dos::kOk},
      {"a CR ending a block", QLines(40) + r15 + "\rzz", Plus(QLineList(40), {r15, "zz"}),
       dos::kOk},
      {"an LF ending a block", QLines(40) + r15 + "\nzz", Plus(QLineList(40), {r15, "zz"}),
       dos::kOk},
      {"a CR ending the file at a block's end", QLines(40) + r15 + "\r", Plus(QLineList(40), {r15}),
       dos::kOk},
      {"a line in two blocks", QLines(40) + std::string(150, 's') + "\r\nend",
       Plus(QLineList(40), {std::string(150, 's'), "end"}), dos::kOk},
      {"0x1A dropped in the second block", QLines(40) + std::string(159, 's') + "\x1A\r\n",
       Plus(QLineList(40), {std::string(159, 's')}), dos::kOk},
      {"too long in the second block", QLines(40) + std::string(161, 's') + "\r\n", QLineList(40),
       dos::kBufferTooSmall},
      {"the second block's read fails", QLines(40) + std::string(150, 's') + "\r\n", QLineList(40),
       dos::kDeviceIo, 3},
      {"a CR at a block's end reads the next", QLines(40) + r15 + "\r\n", QLineList(40),
       dos::kDeviceIo, 3},
      {"too long within the first block: no second read", QLines(30) + std::string(2000, 's'),
       QLineList(30), dos::kBufferTooSmall, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    dir.Write("LIBRIX.HLP", c.bytes);
    Platform platform(dir.path());
    if (c.faultAt > 0) platform.faults = {c.faultAt, dos::kDeviceIo};
    HelpFileReader reader(platform);
    ASSERT_EQ(reader.Open("LIBRIX.HLP"), dos::kOk);
    std::vector<std::string> lines;
    DosError error = dos::kOk;
    while (!reader.AtEnd() && lines.size() < 100) {
      std::string line;
      error = reader.ReadLine(line);
      if (error != dos::kOk) break;
      lines.push_back(line);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(error, c.error);
  }
}

TEST(HelpFileReaderTest, BinaryBytesAlwaysComeToAnEnd) {
  std::string bytes;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition, and the top byte of each step is used.
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes += static_cast<char>(seed >> 24);
  }
  test::TempDir dir;
  dir.Write("LIBRIX.HLP", bytes);
  Platform platform(dir.path());
  HelpFileReader reader(platform);
  ASSERT_EQ(reader.Open("LIBRIX.HLP"), dos::kOk);
  size_t consumed = 0;
  int reads = 0;
  while (!reader.AtEnd()) {
    std::string line;
    // Each line must use up at least one byte, so 20000 bytes cannot give more lines than that. A
    // reader that stands still fails here and the test stops.
    ASSERT_LE(++reads, 20001);
    if (reader.ReadLine(line) != dos::kOk) break;
    EXPECT_LE(line.size(), kMaxHelpLine);
    consumed += line.size();
  }
  // Line ends and dropped 0x1A bytes are not counted, so the sum may fall short of the file's
  // size; a larger sum would mean bytes returned twice.
  EXPECT_LE(consumed, bytes.size());
}

TEST(HelpFileReaderTest, ReadFailureIsReported) {
  test::TempDir dir;
  dir.Write("LIBRIX.HLP", NumberedLines(3));
  Platform platform(dir.path());
  platform.faults = {2, dos::kDeviceIo};  // the open is operation 1
  HelpFileReader reader(platform);
  ASSERT_EQ(reader.Open("LIBRIX.HLP"), dos::kOk);
  // AtEnd must not say true for a file whose first block cannot be read, or a loop on !AtEnd()
  // would take it for an empty file and lose the error.
  EXPECT_FALSE(reader.AtEnd());
  std::string line;
  EXPECT_EQ(reader.ReadLine(line), dos::kDeviceIo);
}

}  // namespace
}  // namespace librix

namespace librix {
namespace {

TEST(InstalledHelpFileTest, BesideTheProgramsBinDirectory) {
  struct Case {
    const char* executable;
    const char* help;
  };
  // The part of the path before the last slash is kept and "/../share/doc/librix/LIBRIX.HLP" is
  // added as plain text, with the ".." left unresolved. For "/librix" that part is empty, so the
  // result begins with "/..". A bare "librix" has no slash and gives no path.
  for (const Case& c :
       {Case{"/usr/bin/librix", "/usr/bin/../share/doc/librix/LIBRIX.HLP"},
        Case{"/home/me/.local/bin/librix", "/home/me/.local/bin/../share/doc/librix/LIBRIX.HLP"},
        Case{"/librix", "/../share/doc/librix/LIBRIX.HLP"}, Case{"librix", ""}, Case{"", ""}}) {
    EXPECT_EQ(InstalledHelpFile(c.executable), c.help) << c.executable;
  }
}

// Start-up takes the catalog directory's LIBRIX.HLP, else the installed
// copy, else none; the screen pages through the one it took.
TEST(InstalledHelpFileTest, TheCatalogDirectoryFirstThenTheInstalledCopy) {
  test::TempDir tree;
  // usr/bin has to exist although no program is put in it, because the installed path runs through
  // "usr/bin/..".
  std::filesystem::create_directories(tree.PathOf("usr/bin"));
  std::filesystem::create_directories(tree.PathOf("usr/share/doc/librix"));
  tree.Write("usr/share/doc/librix/LIBRIX.HLP", "installed line\r\n");
  const std::string installed = InstalledHelpFile(tree.PathOf("usr/bin/librix"));
  // An empty row2 stands for the built-in page, where no help file was taken.
  struct Case {
    bool local;
    std::string installed;
    std::string row2;
  };
  for (const Case& c :
       {Case{false, installed, "    installed line"}, Case{true, installed, "    local line"},
        Case{false, tree.PathOf("usr/share/doc/librix/NONE.HLP"), ""}, Case{false, "", ""}}) {
    SCOPED_TRACE(c.installed + (c.local ? " and a local one" : ""));
    Flow f;
    f.dir.Write("A.CAT", kEntry);
    if (c.local) f.dir.Write("LIBRIX.HLP", "local line\r\n");
    f.options.installedHelpFile = c.installed;
    f.term.Press(keys::F1);
    f.Run();
    ASSERT_TRUE(f.scriptEnded);
    EXPECT_EQ(f.ctx.help.helpFileMode, c.local || c.row2 != "");
    if (c.row2.empty()) {
      // Row 3 is checked because the built-in page's first line is blank and would prove nothing.
      EXPECT_EQ(f.Row(3), std::string("    ") + kBuiltIn[1]) << "the built-in page";
    } else {
      EXPECT_EQ(f.Row(2), c.row2);
      // Each help file has one line, so a blank row 3 shows that neither the other file nor the
      // built-in text was added after it.
      EXPECT_EQ(f.Row(3), "");
    }
  }
}

}  // namespace
}  // namespace librix
