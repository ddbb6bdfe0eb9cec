// An entry's fields written out in the catalog's layout and read back by
// librix's own pass: the same fields, whatever they hold, unless a value was
// too wide for its columns; and the columns never move.
#include "catalog/entry_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/line_cursor.h"
#include "query/entry_fields.h"
#include "support/flow.h"

namespace librix {
namespace {

// Takes Plain's sample fields, changes some of them for a case, lays them out with LayOutEntry and
// checks the resulting lines. Values that fit go through ReadBack, which writes the lines to a
// temporary catalog and parses them with LineCursor and PiecesOf, and ExpectSame compares the
// outcome with the fields that went in. Values that do not fit are compared with exact lines
// instead, then read back and laid out again to show that the cut values are stable. Plain returns
// a new object at each call, so no case sees another's changes.
EntryPieces Plain() {
  EntryPieces p;
  p.user = "70000,1001";
  p.library = 1;
  p.name = "ATO68B.EXE";
  p.type = "Bin";
  p.size = 133248;
  p.count = 3909;
  p.date = "26-Oct-91";
  p.title = "AUTOSIG";
  p.keywords = {"ATO AUTOSIG"};
  p.description = {"First line.", "", " indented"};
  return p;
}

// The entry written as a catalog of its own and read back.
EntryPieces ReadBack(const std::vector<std::string>& lines) {
  test::TempDir dir;
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  dir.Write("T.CAT", bytes);
  Platform platform(dir.path());
  CursorOptions options;
  // 1 << 20 is 1048576 bytes, far more than an entry here takes, so entry().text holds all its
  // lines. With a share smaller than the entry, part of the description would be left out of the
  // comparison.
  options.keepTextBytes = 1 << 20;
  LineCursor cursor(platform, "T.CAT", 0, options);
  EXPECT_EQ(cursor.Next(), CursorStep::kEntry);
  EntryPieces p = PiecesOf(cursor.entry().record, cursor.entry().text);
  // The pieces are taken before this step, which moves the cursor on. It must reach the end: lines
  // that read as two entries would show here.
  EXPECT_EQ(cursor.Next(), CursorStep::kEnd);
  return p;
}

void ExpectSame(const EntryPieces& got, const EntryPieces& want, const std::string& what) {
  EXPECT_EQ(got.user, want.user) << what;
  EXPECT_EQ(got.library, want.library) << what;
  EXPECT_EQ(got.name, want.name) << what;
  EXPECT_EQ(got.type, want.type) << what;
  EXPECT_EQ(got.size, want.size) << what;
  EXPECT_EQ(got.count, want.count) << what;
  EXPECT_EQ(got.date, want.date) << what;
  EXPECT_EQ(got.title, want.title) << what;
  // Keyword lines are joined before they are compared, because a long one may come back broken in
  // several. An empty first line leaves no mark: {"", "NEXT", "LAST"} becomes "NEXT LAST". The
  // description is compared line by line, so its breaks do count.
  std::string gotKeywords, wantKeywords;
  for (const std::string& k : got.keywords) gotKeywords += (gotKeywords.empty() ? "" : " ") + k;
  for (const std::string& k : want.keywords) wantKeywords += (wantKeywords.empty() ? "" : " ") + k;
  EXPECT_EQ(gotKeywords, wantKeywords) << what;
  EXPECT_EQ(got.description, want.description) << what;
}

TEST(EntryWriterTest, FieldsReadBackAsWritten) {
  // 80 characters, before the 12 columns of the keyword label are added. A case below captures the
  // string by reference, so it must outlive the table.
  const std::string longKeywords =
      "ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE THIRTEEN FOURTEEN";
  const struct {
    const char* what;
    std::function<void(EntryPieces&)> change;
  } cases[] = {
      {"the sample", [](EntryPieces&) {}},
      {"no uploader, no type, library 0",
       [](EntryPieces& p) {
         p.user.clear();
         p.type.clear();
         p.library = 0;
       }},
      {"a negative library and figures",
       [](EntryPieces& p) {
         // The lowest 16-bit number, then the widest negatives that fit: -999999 fills the 7
         // columns after "Bytes:" and -9999 the 5 after "Count:".
         p.library = -32768;
         p.size = -999999;
         p.count = -9999;
       }},
      {"an uploader of 12 characters, no room for its bracket",
       [](EntryPieces& p) { p.user = "123456789012"; }},
      {"a name of 12 and its type fill the name area",
       [](EntryPieces& p) { p.name = "TAPCIS64.EXE"; }},
      {"a name beyond 10 without a type",
       [](EntryPieces& p) {
         p.name = "LONGNAME.TXT";
         p.type.clear();
       }},
      {"a name that would start a header line", [](EntryPieces& p) { p.name = "[ABC].ZIP"; }},
      {"a \"/\" in the date columns",
       [](EntryPieces& p) {
         // With the type gone, the "/" in the date must not be taken for the mark between name and
         // type. The blank at the end fills the ninth column and is expected back.
         p.type.clear();
         p.date = "10/26/91 ";
       }},
      {"blank date columns", [](EntryPieces& p) { p.date = "         "; }},
      {"a keyword line beyond its columns", [&](EntryPieces& p) { p.keywords = {longKeywords}; }},
      {"a keyword text with no single blank to break at",
       [](EntryPieces& p) { p.keywords = {std::string(70, 'K') + "  " + std::string(5, 'L')}; }},
      {"an empty keyword line with continuations",
       [](EntryPieces& p) {
         p.keywords = {"", "NEXT", "LAST"};
       }},
      {"no description", [](EntryPieces& p) { p.description.clear(); }},
      {"a description line indented beyond the keyword label",
       [](EntryPieces& p) {
         // Keyword continuation lines start after 12 blanks, so a description line this far in
         // must not be read as one of them.
         p.description = {"              far in", "x"};
       }},
  };
  for (const auto& c : cases) {
    EntryPieces p = Plain();
    c.change(p);
    const LaidOutEntry laid = LayOutEntry(p);
    EXPECT_EQ(laid.heldAtLimit, 0) << c.what;
    ExpectSame(ReadBack(laid.lines), p, c.what);
    for (size_t k = 1; k < laid.lines.size(); ++k) {
      EXPECT_FALSE(laid.lines[k].starts_with('[')) << c.what << ", line " << k + 1;
    }
  }
}

TEST(EntryWriterTest, TheSampleEntryInItsColumns) {
  const LaidOutEntry laid = LayOutEntry(Plain());
  // The name area and the uploader area are both 16 columns wide. Figures are set to the right,
  // and description lines gain two blanks, so " indented" gets three, while blank lines stay
  // empty.
  EXPECT_EQ(laid.lines,
            (std::vector<std::string>{"[70000,1001]    Lib:  1",
                                      "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91", "",
                                      "  Title   : AUTOSIG", "  Keywords: ATO AUTOSIG", "",
                                      "  First line.", "", "   indented"}));
}

TEST(EntryWriterTest, ValuesTooWideAreHeldAtTheirLimits) {
  const struct {
    const char* what;
    std::function<void(EntryPieces&)> change;
    // Index into the laid out lines: 0 is the header, 1 the line with name and figures. Numbers go
    // to the nearest value that fits, so 10000000 becomes 9999999, while texts lose their end:
    // "ATO68B.EXE/" takes 11 of 16 columns and leaves 5 for "binar".
    size_t line;
    std::string want;
  } cases[] = {
      {"size", [](EntryPieces& p) { p.size = 10000000; }, 1,
       "ATO68B.EXE/Bin  Bytes:9999999, Count: 3909, 26-Oct-91"},
      {"negative size", [](EntryPieces& p) { p.size = -1000000; }, 1,
       "ATO68B.EXE/Bin  Bytes:-999999, Count: 3909, 26-Oct-91"},
      {"count", [](EntryPieces& p) { p.count = 100000; }, 1,
       "ATO68B.EXE/Bin  Bytes: 133248, Count:99999, 26-Oct-91"},
      {"type beyond the name area", [](EntryPieces& p) { p.type = "binary"; }, 1,
       "ATO68B.EXE/binarBytes: 133248, Count: 3909, 26-Oct-91"},
      {"name beyond the name area", [](EntryPieces& p) { p.name = "ABCDEFGHIJKLMNOPQ"; }, 1,
       "ABCDEFGHIJKLMNO/Bytes: 133248, Count: 3909, 26-Oct-91"},
      {"uploader beyond 12", [](EntryPieces& p) { p.user = "1234567890123"; }, 0,
       "[123456789012   Lib:  1"},
  };
  for (const auto& c : cases) {
    EntryPieces p = Plain();
    c.change(p);
    const LaidOutEntry laid = LayOutEntry(p);
    // One value is counted per case. The 17-letter name also leaves no room for the type "Bin",
    // and still counts once.
    EXPECT_EQ(laid.heldAtLimit, 1) << c.what;
    EXPECT_EQ(laid.lines[c.line], c.want) << c.what;
    // Written again, what was held fits.
    EXPECT_EQ(LayOutEntry(ReadBack(laid.lines)).heldAtLimit, 0) << c.what;
  }
}

}  // namespace
}  // namespace librix
