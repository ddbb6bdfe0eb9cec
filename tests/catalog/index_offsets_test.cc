// A catalog whose entries run past 2 GB: an index record holds a 32-bit
// offset, so no index can find them. The build says so (not "no room in
// memory", which more memory would mend), leaves the indicator record, and
// the catalog is searched line by line. The offsets' limit is lowered here so
// that a catalog of a few entries stands for one of gigabytes.
#include <gtest/gtest.h>

#include <string>

#include "catalog/index.h"
#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::Flow;

// Entries 1 to `entries`, in library 1, entry n with the keyword WORDn.
std::string Catalog(int entries) {
  test::NumberedShape shape;
  shape.preamble = "Library catalog of a large forum";
  shape.fileColumns = true;
  shape.keywords = [](const std::string& n) { return "WORD" + n; };
  return test::NumberedCatalog(entries, shape);
}

// Where entry `n` of Catalog() begins.
int64_t OffsetOf(const std::string& catalog, int n) {
  return static_cast<int64_t>(catalog.find("[7" + std::to_string(n) + ",1001]"));
}

constexpr const char* kBeyondOffsets = "    Entries past 2 GB: index offsets cannot hold them";
constexpr const char* kNoMemory = "    Not room in memory for Index";

// From start-up through the build's result screen, answered with Enter, to
// SEARCH OPTIONS; the result screen as it was at its key wait.
Grid BuildWith(Flow& f, const std::string& catalog) {
  f.dir.Write("A.CAT", catalog);
  for (int i = 0; i < 4; ++i) f.term.Press(keys::Down);
  f.term.Press({keys::Enter, keys::Enter});
  f.term.RecordScreens(true);
  f.Run();
  EXPECT_TRUE(f.scriptEnded);
  EXPECT_NE(f.Row(9).find("SEARCH OPTIONS"), std::string::npos) << f.Row(9);
  // The last key wait recorded is the result screen's: the script ends at
  // the next one.
  const std::vector<Grid>& screens = f.term.ScreensAtKeys();
  return screens.empty() ? Grid() : screens.back();
}

// The result screen of the build as it is for an index that memory cannot
// hold, with the warning that names the real cause; the indicator record.
TEST(IndexOffsetsTest, TheBuildSaysTheEntriesLieBeyondWhatAnIndexHolds) {
  const std::string catalog = Catalog(4);
  Flow f;
  f.ctx.index.offsetLimit = OffsetOf(catalog, 3) - 1;
  const Grid shown = BuildWith(f, catalog);
  std::string rule = "   ";
  for (int i = 0; i < 74; ++i) rule += "\u2500";
  const std::vector<std::string> expected = {
      " Item    4                      LIBRIX v 1.11                       Rec      27",
      " Lib:    1",
      "",
      "",
      "",
      "",
      "               Catalog Selected:    A",
      rule,
      "",
      "                       Creating Index File For A.CAT",
      "",
      "                      Index File Created:   A.INX           * Not Created *",
      "                       Number of Entries:          4",
      "                             Entry Limit:       5477",
      "",
      "                    Catalog Size (Bytes):        558",
      "                      Index Size (Bytes):        540",
      "",
      "                     Max Indexes Allowed:         5477",
      "",
      "",
      "",
      "",
      "",
      std::string(kBeyondOffsets) + "  [ENTER]  to Continue ...",
  };
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(test::Trimmed(shown, r), expected[r - 1]) << "row " << r;
  EXPECT_EQ(f.term.Beeps(), 1);
  const std::string written = f.dir.Read("A.INX");
  ASSERT_EQ(written.size(), size_t{kIndexRecordBytes});
  const IndexHeader header = DecodeIndexHeader(written);
  EXPECT_EQ(header.indicatorFlag, -1);
  EXPECT_EQ(header.recordCount, 5);  // the entries and the header
  EXPECT_EQ(f.ctx.catalogs.at(0).indexState, IndexState::kUnusable);
}

// The cause the warning names is the first one met: an entry beyond the
// entry limit, or one beyond the offsets.
TEST(IndexOffsetsTest, TheWarningNamesTheFirstCauseMet) {
  struct Case {
    const char* what;
    int entryLimit;   // 0: the fixture's, plenty
    int firstBeyond;  // the first entry beyond the offsets; 0: none
    const char* warning;
  };
  for (const Case c : {Case{"the offsets alone", 0, 3, kBeyondOffsets},
                       Case{"the entry limit alone", 2, 0, kNoMemory},
                       Case{"the entry limit first", 2, 4, kNoMemory},
                       Case{"the offsets first", 3, 3, kBeyondOffsets},
                       Case{"the very first entry", 0, 1, kBeyondOffsets}}) {
    SCOPED_TRACE(c.what);
    const std::string catalog = Catalog(4);
    Flow f;
    if (c.entryLimit > 0) f.platform.memoryOverride = 8400 + 108 * int64_t{c.entryLimit};
    if (c.firstBeyond > 0) f.ctx.index.offsetLimit = OffsetOf(catalog, c.firstBeyond) - 1;
    const Grid shown = BuildWith(f, catalog);
    EXPECT_EQ(shown.RowBytes(25).substr(0, std::string(c.warning).size()), c.warning);
    EXPECT_EQ(shown.RowBytes(12).substr(60, 15), "* Not Created *");
    EXPECT_EQ(test::Trimmed(shown, 13), "                       Number of Entries:          4");
    EXPECT_EQ(DecodeIndexHeader(f.dir.Read("A.INX")).indicatorFlag, -1);
  }
  // The last entry before the limit still fits: the index is built.
  const std::string catalog = Catalog(4);
  Flow f;
  f.ctx.index.offsetLimit = OffsetOf(catalog, 4);
  const Grid shown = BuildWith(f, catalog);
  EXPECT_EQ(test::Trimmed(shown, 25), std::string(54, ' ') + " [ENTER]  to Continue ...");
  EXPECT_EQ(f.dir.Read("A.INX").size(), 5u * kIndexRecordBytes);
}

// After the warning the catalog is searched line by line, and the entries
// beyond the offsets are found as any other.
TEST(IndexOffsetsTest, TheSearchReadsTheEntriesBeyondLineByLine) {
  const std::string catalog = Catalog(4);
  Flow f;
  f.ctx.index.offsetLimit = OffsetOf(catalog, 2) - 1;
  f.dir.Write("A.CAT", catalog);
  for (int i = 0; i < 4; ++i) f.term.Press(keys::Down);
  f.term.Press({keys::Enter, keys::Enter});  // the build, its warning answered
  f.term.Press({keys::Down, keys::Enter});   // the keyword search
  f.term.Type("word4");
  f.term.Press(keys::Enter);
  f.term.RecordScreens(true);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  EXPECT_TRUE(test::ShowedMessage(f, kBeyondOffsets));
  std::string rows;
  for (int r = 1; r <= 25; ++r) rows += f.Row(r) + "\n";
  EXPECT_NE(rows.find("\n  Title   : File number 4\n"), std::string::npos) << rows;
  EXPECT_EQ(f.ctx.catalogs.at(0).indexState, IndexState::kUnusable);
}

}  // namespace
}  // namespace librix
