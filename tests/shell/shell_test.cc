// Start-up, the main menu and the exit sequence, run as whole flows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/signals.h"
#include "shell/run.h"
#include "shell/startup.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

// One entry without a description. The tests here stop at the menus or at the exit, so the files
// mainly have to exist under their names.
const std::string kEntry = test::CrLf({
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : AUTOSIG Version 6.8b: CIS communications program",
    "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES",
});

TEST(StartupTest, EntryLimitFromFreeMemory) {
  // The limit is what is left after 8400 bytes, divided by 108: 591600 / 108 = 5477.8, cut to
  // 5477. Exactly 8400 leaves room for none, and very large memory is capped at 32766.
  EXPECT_EQ(ComputeEntryLimit(600000), 5477);
  EXPECT_EQ(ComputeEntryLimit(8400), 0);
  EXPECT_EQ(ComputeEntryLimit(100), 0);  // never negative
  EXPECT_EQ(ComputeEntryLimit(int64_t{1} << 40), 32766);
}

TEST(StartupTest, CommandLineMonochrome) {
  EXPECT_TRUE(WantsMonochrome("/mono"));
  EXPECT_TRUE(WantsMonochrome("/M"));
  // The m may follow other letters of the option, and the option may follow other words. Without a
  // slash or dash, or without an m, nothing is switched.
  EXPECT_TRUE(WantsMonochrome("x /dm"));
  EXPECT_TRUE(WantsMonochrome("--mono"));
  EXPECT_FALSE(WantsMonochrome("mono"));
  EXPECT_FALSE(WantsMonochrome("/d"));
  EXPECT_FALSE(WantsMonochrome(""));
}

TEST(StartupTest, IndexNamesFollowTheExtensionsCase) {
  EXPECT_EQ(IndexFileName("UTILS.CAT"), "UTILS.INX");
  EXPECT_EQ(IndexFileName("utils.cat"), "utils.inx");
  // Each letter takes the case of the one it replaces: C, a, t become I, n, x. The name before the
  // dot is not changed.
  EXPECT_EQ(IndexFileName("Long name.Cat"), "Long name.Inx");
}

TEST(MainMenuTest, ThreeCatalogsSortedInTwoColumns) {
  Flow f;
  // The names are written out of order and in mixed case. Sorted without regard to case they are
  // a, AB, B, while a plain byte comparison would put the lower-case a last.
  for (const char* name : {"B.CAT", "AB.CAT", "a.cat"}) f.dir.Write(name, kEntry);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(1), std::string(32, ' ') + "LIBRIX v 1.11");
  EXPECT_EQ(f.AttrAt(1, 32), 0x30);
  EXPECT_EQ(f.Row(2), "             [F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program");
  EXPECT_EQ(f.Row(7), "                  Select Catalog using   ↑↓←→   then [ENTER]");
  std::string rule = "   ";
  for (int i = 0; i < 74; ++i) rule += "─";
  EXPECT_EQ(f.Row(8), rule);
  EXPECT_EQ(f.Text(10, 28, 12), "    Exit    ");
  EXPECT_EQ(f.AttrAt(10, 28), 0x70);
  EXPECT_EQ(f.Text(11, 28, 12), "Instructions");
  EXPECT_EQ(f.Text(12, 28, 12), "Change Rates");
  EXPECT_EQ(f.Text(13, 28, 12), "  ........  ");
  EXPECT_EQ(f.Text(14, 28, 12), "  a         ");
  // The first column has five rows, four of them taken by the fixed items. The first catalog fills
  // the fifth and the next one starts at the top of the second column.
  EXPECT_EQ(f.Text(10, 42, 12), "  AB        ");
  EXPECT_EQ(f.Text(11, 42, 12), "  B         ");
  EXPECT_EQ(f.Text(12, 42, 12), "            ");
}

TEST(MainMenuTest, ColumnLayoutFollowsTheCatalogCount) {
  struct Case {
    int catalogs;
    int left;
  };
  // The menu columns are 14 apart, and the left edge moves by 7 for each one added, which keeps
  // the block centred. The step from 13 to 14 catalogs is one of the places where a column is
  // added.
  for (const Case c :
       {Case{13, 14}, Case{14, 7}, Case{8, 21}, Case{4, 21}, Case{1, 28}, Case{20, 7}}) {
    Flow f;
    // Counting from 10 gives every name two digits, so the names sort in the order of their
    // numbers.
    for (int i = 0; i < c.catalogs; ++i) f.dir.Write("C" + std::to_string(10 + i) + ".CAT", kEntry);
    f.Run();
    EXPECT_EQ(f.Text(10, c.left, 12), "    Exit    ") << c.catalogs;
  }
}

TEST(MainMenuTest, TooManyCatalogsWarnsAndEnds) {
  Flow f;
  // One catalog more than the limit of 20. The x answers the warning, after which the exit
  // sequence still runs and writes the configuration, but with status 1.
  for (int i = 0; i < 21; ++i) f.dir.Write("C" + std::to_string(10 + i) + ".CAT", kEntry);
  f.term.Press('x');
  f.Run();
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(ExitReport(f.ctx), "more than 20 catalogs (*.CAT) in this directory");
  EXPECT_EQ(f.Row(9), "     There are no 'Marked' items saved.");
  EXPECT_EQ(f.term.Beeps(), 1);
  EXPECT_TRUE(f.dir.Exists("LIBRIX.CNF"));
}

TEST(MainMenuTest, TooManyCatalogsNoticeBeforeTheKey) {
  Flow f;
  for (int i = 0; i < 21; ++i) f.dir.Write("C" + std::to_string(10 + i) + ".CAT", kEntry);
  // No key is given, so the run stops at the warning itself and its text can be read.
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(24), "     Maximum *.CAT files =  20");
  EXPECT_EQ(f.Row(25),
            "Too many Choices on this directory                     [ENTER]  to Continue ...");
  EXPECT_EQ(f.AttrAt(25, 1), 0x40);
}

TEST(MainMenuTest, NoCatalogsWarnsAndStillSavesTheRates) {
  Flow f;
  f.dir.Write("README.TXT", "x");
  f.term.Press(keys::Esc);
  f.Run();
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(ExitReport(f.ctx), "no catalogs (*.CAT) in this directory");
  EXPECT_EQ(f.Row(9), "     There are no 'Marked' items saved.");
  EXPECT_TRUE(f.dir.Exists("LIBRIX.CNF"));
  // On leaving, the cursor is made visible again and put at the start of row 24.
  EXPECT_TRUE(f.screen.cursor().visible);
  EXPECT_EQ(f.screen.cursor().row, 24);
  EXPECT_EQ(f.screen.cursor().col, 1);
}

TEST(MainMenuTest, DirectoriesAndDanglingLinksAreNotCatalogs) {
  Flow f;
  f.dir.Write("REAL.CAT", kEntry);
  std::filesystem::create_directory(f.dir.PathOf("DIR.CAT"));
  std::filesystem::create_symlink(f.dir.PathOf("missing"), f.dir.PathOf("LINK.CAT"));
  f.Run();
  EXPECT_EQ(f.Text(14, 28, 12), "  REAL      ");
  // REAL is the one catalog in the list, so the place after it, at the top of the second column,
  // stays empty.
  EXPECT_EQ(f.Text(10, 42, 12), "            ");
}

TEST(MainMenuTest, ExitKeysEndTheRun) {
  // Enter belongs here because the bar starts on Exit.
  for (KeyCode key : {keys::Esc, keys::F9, keys::Enter}) {
    Flow f;
    f.dir.Write("A.CAT", kEntry);
    f.term.Press(key);
    f.Run();
    EXPECT_EQ(f.status, 0) << key;
    EXPECT_EQ(f.Row(9), "     There are no 'Marked' items saved.") << key;
  }
}

TEST(MainMenuTest, F8AndTheSeparatorRepaintWithTheBarOnExit) {
  Flow f;
  f.dir.Write("A.CAT", kEntry);
  // F8 must bring the bar back from Instructions to Exit. From there three steps end on the
  // separator; from Instructions they would end on the catalog, and Enter would open it.
  f.term.Press({keys::Down, keys::F8, keys::Down, keys::Down, keys::Down, keys::Enter});
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.AttrAt(10, 28), 0x70);
  EXPECT_EQ(f.AttrAt(13, 28), 0x1B);
}

TEST(MainMenuTest, MonochromeScheme) {
  Flow f;
  f.dir.Write("A.CAT", kEntry);
  f.options.commandLine = "/m";
  f.Run();
  EXPECT_EQ(f.AttrAt(1, 32), 0x70);
  EXPECT_EQ(f.AttrAt(2, 1), 0x0F);
  EXPECT_EQ(f.AttrAt(3, 1), 0x07);
}

TEST(ExitSequenceTest, ReadOnlyConfigurationReportsLocation99) {
  Flow f;
  f.dir.Write("A.CAT", kEntry);
  // A configuration has 120 bytes, so this one is accepted at start-up and the failure comes only
  // when it is saved on exit.
  const std::string old(120, 'C');
  f.dir.Write("LIBRIX.CNF", old);
  std::filesystem::permissions(f.dir.PathOf("LIBRIX.CNF"), std::filesystem::perms::owner_read);
  f.term.Press(keys::Esc);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_EQ(f.Row(25),
            " [Program Loc  99]  DOS error: Read-only conflict      [ENTER]  to Continue ...");
  EXPECT_EQ(f.AttrAt(25, 1), 0x40);
  EXPECT_EQ(f.term.Beeps(), 1);
  // The failed save must leave the old contents whole.
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), old);
}

TEST(MainMenuTest, OddCatalogNamesShowInTheirField) {
  Flow f;
  f.dir.Write("caf\xC3\xA9 menu.CAT", kEntry);  // UTF-8 name with a blank
  f.dir.Write("A_VERY_LONG_NAME.cat", kEntry);  // longer than DOS allowed
  f.dir.Write("bad\xFF.CAT", kEntry);           // not UTF-8 at all
  f.Run();
  // Of the 12 columns two are kept for the visited mark, so a name is cut to 10 characters. An
  // accented letter counts as one column although it takes two bytes, and a byte that is not UTF-8
  // shows as a question mark.
  EXPECT_EQ(f.Text(14, 28, 12), "  A_VERY_LON");
  EXPECT_EQ(f.Text(10, 42, 12), "  bad?      ");
  EXPECT_EQ(f.Text(11, 42, 12), "  café menu ");
  // The cut is for display alone: the index name is made from the full name and follows the case
  // of its extension.
  EXPECT_EQ(f.ctx.catalogs[0].indexName, "A_VERY_LONG_NAME.inx");
}

TEST(StartupTest, TemporaryFilesOfAKilledRunAreRemovedLiveOnesKept) {
  Flow f;
  f.dir.Write("A.CAT", kEntry);
  // Today's names, and those of earlier versions.
  for (const char* name : {".librix-a1B2c3", ".LIBRIX.CNF.a1B2c3", ".RIDEDIZU.DES.Zz9yY8",
                           ".A.INX.000000", ".a.inx.qwerty"}) {
    f.dir.Write(name, "half written");
  }
  // Not ours, or not of that shape: left alone.
  for (const char* name : {".profile", ".LIBRIX.CNF.x", "RIDEDIZU.TXT.a1B2c3", ".NOTES.TXT.a1B2c3",
                           ".librix-a1B2", ".librix-a1B2c3d", "librix-a1B2c3"}) {
    f.dir.Write(name, "keep");
  }
  // One still being written by another run holds its lock.
  f.dir.Write(".RIDEDIZU.CUR.live01", "in progress");
  // A flock lock belongs to the opened file and not to the process, so the program meets it as a
  // foreign lock although it runs in this same process. The descriptor must stay open until Run is
  // over, since closing it gives the lock up.
  const int live = ::open(f.dir.PathOf(".RIDEDIZU.CUR.live01").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  // LOCK_NB makes the test fail at once instead of hanging if the lock cannot be had.
  ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);
  f.Run();
  ::close(live);
  for (const char* name : {".librix-a1B2c3", ".LIBRIX.CNF.a1B2c3", ".RIDEDIZU.DES.Zz9yY8",
                           ".A.INX.000000", ".a.inx.qwerty"}) {
    EXPECT_FALSE(f.dir.Exists(name)) << name;
  }
  for (const char* name :
       {".profile", ".LIBRIX.CNF.x", "RIDEDIZU.TXT.a1B2c3", ".NOTES.TXT.a1B2c3", ".librix-a1B2",
        ".librix-a1B2c3d", "librix-a1B2c3", ".RIDEDIZU.CUR.live01"}) {
    EXPECT_TRUE(f.dir.Exists(name)) << name;
  }
}

TEST(SignalTest, TerminationSavesTheRatesAndEndsWith128PlusTheSignal) {
  Flow f;
  f.dir.Write("A.CAT", kEntry);
  f.term.SignalAtNextKey(15);
  f.Run();
  // The signal is remembered outside the Flow, so it has to be cleared or the next test in this
  // process would find it still pending.
  ClearExitSignalForTest();
  EXPECT_EQ(f.status, 128 + 15);
  // There was no configuration before, so a file of the full 120 bytes shows that the rates were
  // saved on the way out.
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF").size(), 120u);
}

TEST(SignalTest, NothingIsSavedWhenAnErrorIsPending) {
  Flow f;
  f.dir.Write("A.CAT", kEntry);
  f.dir.Write("LIBRIX.CNF", std::string(100, 'x'));  // too short: error at start-up
  // The signal arrives at the first key wait, while the error about the short configuration is
  // still pending. The status still carries the signal, but the file must stay as it was.
  f.term.SignalAtNextKey(1);
  f.Run();
  ClearExitSignalForTest();
  EXPECT_EQ(f.status, 128 + 1);
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), std::string(100, 'x'));
}

}  // namespace
}  // namespace librix
