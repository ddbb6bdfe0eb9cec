// The scan steps, ParseHeader and the number columns of an entry.
#include "catalog/scan.h"

#include <gtest/gtest.h>

#include "catalog/dates.h"
#include "catalog/numbers.h"
#include "screen/memory_terminal.h"
#include "support/flow.h"

namespace librix {
namespace {

// An owner that only records the entries it is handed.
struct Recorder {
  std::vector<CatalogRecord> entries;
  // Runs parallel to entries: both grow in the same branch of EndOfEntry, so index i is the same
  // entry in each.
  std::vector<int64_t> entryBytes;
  bool BeforeLine(CatalogScan&) { return true; }
  bool AfterLine(CatalogScan&) { return true; }
  // The order matters: ParseHeader works on the slots just filled, push_back copies the record,
  // and only then are the slots cleared for the next entry.
  void EndOfEntry(CatalogScan& scan) {
    scan.ParseHeader();
    if (scan.skipEntry) {
      scan.skipEntry = false;
    } else {
      entries.push_back(scan.record);
      entryBytes.push_back(scan.entryBytes);
    }
    // The owner starts the next entry itself. Without this reset its byte count would carry on
    // from the entry just ended, and its header would not land in slot 1.
    scan.entryBytes = 0;
    scan.ClearSlots();
    scan.slot = 1;
  }
};

// Runs a whole scan in its constructor, so a test only inspects the results. The members are
// declared in dependency order: screen is built on term, and scan on screen and attr.
struct Pass {
  test::TempDir dir;
  MemoryTerminal term;
  Screen screen{term};
  AttributeRoles attr = ColourScheme();
  CatalogScan scan{screen, attr};
  Recorder owner;
  ScanEnd end{};

  // The default day is the "today" that ages are measured from. From 26-Oct-91 to 15-Mar-92 is 141
  // days, and 141 / 7 gives the 20 full weeks expected below.
  explicit Pass(const std::string& bytes, int32_t day = DayNumber(92, 3, 15)) {
    dir.Write("T.CAT", bytes);
    Platform platform(dir.path());
    LineReader reader(platform, 256);
    scan.Start(day);
    end = RunScan(scan, reader, "T.CAT", owner);
    // At the end of the file no further header closes the last entry, so it is ended here. A scan
    // that stopped early leaves its unfinished entry out.
    if (end == ScanEnd::kEndOfFile) owner.EndOfEntry(scan);
  }
};

// 23 characters, with the library number right after "Lib:" from column 21. The byte counts below
// rely on this length.
const std::string kHeader = "[70000,1001]    Lib:  1";
// 53 characters, with the date in columns 45 to 53. Other file lines need their date in the same
// columns.
const std::string kFileLine = "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91";

TEST(ScanTest, ThreeLinesCountTheExtraEmptyLine) {
  Pass p("a\r\nb\r\nc\r\n");
  EXPECT_EQ(p.scan.lineCount, 4);
  // The file has 9 bytes; the extra empty line is counted as if it had a CR LF of its own, which
  // makes 11.
  EXPECT_EQ(p.scan.bytePos, 11);
  EXPECT_TRUE(p.scan.badFormat);  // no header at all
  EXPECT_EQ(p.scan.currentLine, "");
}

TEST(ScanTest, EntriesIntoSlots) {
  std::vector<std::string> lines = {"preamble", kHeader, kFileLine};
  // The number in each line is its place in the entry, the header being 1, so a slot's text shows
  // which line was stored there. With over 200 characters, each line must also be cut to 79.
  for (int i = 3; i <= 20; ++i) lines.push_back("line " + std::to_string(i) + std::string(200, 'x'));
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  bytes += "[" "\r\n";  // a header line of "[" alone
  Pass p(bytes);
  EXPECT_FALSE(p.scan.badFormat);
  ASSERT_EQ(p.owner.entries.size(), 2u);
  const CatalogRecord& r = p.owner.entries[0];
  EXPECT_EQ(r.Slot(1), kHeader + std::string(79 - kHeader.size(), ' '));
  EXPECT_EQ(r.Slot(13).substr(0, 8), "line 13x");
  EXPECT_EQ(r.Slot(13).size(), 79u);
  EXPECT_EQ(r.Slot(14).substr(0, 8), "line 20x");  // the 15th and later lines overwrite slot 14
  EXPECT_EQ(r.libraryNumber, 1);
  EXPECT_EQ(r.libraryText, " 1");
  EXPECT_EQ(r.dateText, "26-Oct-91");
  EXPECT_EQ(r.weeksOld, 20);
  EXPECT_EQ(p.owner.entryBytes[0], 25 + 55 + 7 * 208 + 11 * 209);  // each line with its CR LF
  // The "[" entry holds "[" and 4 blanks, then the extra empty line as 4 blanks.
  const CatalogRecord& last = p.owner.entries[1];
  EXPECT_EQ(last.Slot(1).substr(0, 6), "[     ");
  EXPECT_EQ(last.Slot(2), std::string(79, ' '));
  // "[" with its CR LF is 3 bytes, and the extra empty line adds 2.
  EXPECT_EQ(p.owner.entryBytes[1], 3 + 2);
  EXPECT_EQ(p.scan.bytePos, static_cast<int64_t>(bytes.size()) + 2);
}

TEST(ScanTest, ParseHeaderFields) {
  struct Case {
    std::string header;
    std::string fileLine;
    int16_t library;
    std::string libraryText;
    int16_t weeks;
  };
  // The library text follows the 16-bit number, not the characters of the header: 70000 - 65536 =
  // 4464 gives "64", where the header's own last digits would give "00". From 32768 on the number
  // turns negative, as in 40000 - 65536 = -25536.
  const std::vector<Case> cases = {
      {"[1,1]           Lib: 123", kFileLine, 123, "23", 20},
      {"[1,1]           Lib:  x", kFileLine, 0, " 0", 20},
      {"[1,1]           Lib:70000", kFileLine, 4464, "64", 20},  // low 16 bits
      {"[1,1]           Lib: -5", kFileLine, -5, "-5", 20},
      {"[1,1]           Lib:40000", kFileLine, -25536, "36", 20},
      {"[1,1]           Lib:32768", kFileLine, -32768, "68", 20},
      {"[1,1]           Lib:  7", "SHORT", 7, " 7", 5200},       // no date: no month
      {"[1,1]           Lib:  7", "X/Bin           Bytes:      1, Count:    1, 15-mar-92", 7,
       " 7", 0},
  };
  for (const Case& c : cases) {
    // kHeader opens the file as an entry of a single line, so the case under test is the second
    // entry and is looked up at index 1.
    Pass p(kHeader + "\r\n" + c.header + "\r\n" + c.fileLine + "\r\n");
    ASSERT_EQ(p.owner.entries.size(), 2u) << c.header;
    const CatalogRecord& r = p.owner.entries[1];
    EXPECT_EQ(r.libraryNumber, c.library) << c.header;
    EXPECT_EQ(r.libraryText, c.libraryText) << c.header;
    EXPECT_EQ(r.weeksOld, c.weeks) << c.header;
  }
}

TEST(ScanTest, FormatTests) {
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += "text line " + std::to_string(i) + "\r\n";
  Pass none(sixty);
  EXPECT_TRUE(none.scan.badFormat);
  EXPECT_EQ(none.end, ScanEnd::kStopScan);
  // The 50 lines tried below may precede the first header, so the 51st line decides: here it is
  // still text and the scan ends on it.
  EXPECT_EQ(none.scan.lineCount, 51);
  EXPECT_EQ(none.scan.currentLine, "text line 51");
  // The format test ended the scan by itself; the flag that asks for a stop stays unset.
  EXPECT_FALSE(none.scan.stopScan);

  std::string late;
  for (int i = 1; i <= 50; ++i) late += "text\r\n";
  Pass accepted(late + kHeader + "\r\n" + kFileLine + "\r\n");
  EXPECT_FALSE(accepted.scan.badFormat);
  EXPECT_EQ(accepted.owner.entries.size(), 1u);

  Pass lower("intro\r\n[70000,1001]    lib:  1\r\n" + kFileLine + "\r\n");
  EXPECT_TRUE(lower.scan.badFormat);
  EXPECT_EQ(lower.scan.currentLine, "[70000,1001]    lib:  1");
  EXPECT_EQ(lower.scan.lineCount, 2);

  Pass inside("[x] Library\r\n[no label]\r\n");  // "Lib" in a longer word; later headers untested
  EXPECT_FALSE(inside.scan.badFormat);
  EXPECT_EQ(inside.owner.entries.size(), 2u);

  Pass empty("");
  EXPECT_TRUE(empty.scan.badFormat);
  // The extra empty line is not added to a file without any bytes.
  EXPECT_EQ(empty.scan.lineCount, 0);
}

TEST(ScanTest, CountersOnRowsOneAndTwo) {
  Pass p(kHeader + "\r\n" + kFileLine + "\r\n");
  EXPECT_EQ(p.screen.grid().RowBytes(1).substr(0, 11), " Item    1 ");
  // Two lines from the file and the extra empty one make 3.
  EXPECT_EQ(p.screen.grid().RowBytes(1).substr(68, 11), "Rec       3");
  EXPECT_EQ(p.screen.grid().RowBytes(2).substr(0, 11), " Lib:    1 ");
  EXPECT_EQ(p.screen.grid().At(1, 79).attr, ColourScheme().BrightAttr);
  ClearScanLabels(p.screen, p.attr);
  EXPECT_EQ(p.screen.grid().RowBytes(1), std::string(80, ' '));
}

// What a pass has counted when an entry ends, and the slots a skipping
// owner still has stored by then.
struct EntryEnd {
  int64_t lineCount, bytePos, entryNumber, entryBytes;
  int32_t lastLineBytes;
  int slot;
  std::string slot1, slot2, slot5;
  // Compares every field, so a field added later takes part in the skip comparison without further
  // code.
  bool operator==(const EntryEnd&) const = default;
  // GoogleTest finds this by argument-dependent lookup and uses it to show both values when a
  // comparison fails.
  friend void PrintTo(const EntryEnd& e, std::ostream* os) {
    *os << "lines " << e.lineCount << ", bytes " << e.bytePos << ", entry " << e.entryNumber
        << ", entry bytes " << e.entryBytes << ", last line " << e.lastLineBytes << ", slot "
        << e.slot << ", slot 1 \"" << e.slot1 << "\", slot 2 \"" << e.slot2 << "\", slot 5 \""
        << e.slot5 << "\"";
  }
};

// An owner that skips the lines of every entry once `skipAfter` slots are
// stored (0: never), up to slot `skipUntil`, and notes each entry's end.
struct Skipper {
  int skipAfter;
  int skipUntil;
  std::vector<EntryEnd> ends;
  bool BeforeLine(CatalogScan&) { return true; }
  bool AfterLine(CatalogScan& scan) {
    // slot is the next one to fill, so it equals skipAfter + 1 just after slot skipAfter was
    // stored: with skipAfter 2 the skip is asked for when slot is 3.
    if (skipAfter != 0 && scan.slot == skipAfter + 1) scan.skipUntilSlot = skipUntil;
    return true;
  }
  void EndOfEntry(CatalogScan& scan) {
    // Noted before the resets below, and for skipped entries too: unlike Recorder, this owner does
    // not look at skipEntry, so two runs can be compared end by end.
    ends.push_back({scan.lineCount, scan.bytePos, scan.entryNumber, scan.entryBytes,
                    scan.lastLineBytes, scan.slot, scan.record.Slot(1), scan.record.Slot(2),
                    scan.record.Slot(5)});
    // Only the library is parsed, because a skip after slot 1 may leave the file line unstored.
    // The header is in slot 1 in each run, and must be read before ClearSlots.
    scan.ParseLibrary();
    scan.skipEntry = false;
    scan.entryBytes = 0;
    scan.ClearSlots();
    scan.slot = 1;
  }
};

struct SkipRun {
  std::vector<EntryEnd> ends;
  std::string rows;  // rows 1 and 2 at the end
  std::string lastLine;
  bool badFormat;
};

// Does what Pass does, but with a chosen buffer size and a skipping owner. The results are
// returned as copies because the screen and the scan end with this call.
SkipRun RunSkipping(const std::string& bytes, size_t bufferBytes, int skipAfter,
                    int skipUntil = CatalogScan::kNextEntry) {
  test::TempDir dir;
  dir.Write("T.CAT", bytes);
  MemoryTerminal term;
  Screen screen(term);
  const AttributeRoles attr = ColourScheme();
  CatalogScan scan(screen, attr);
  Platform platform(dir.path());
  LineReader reader(platform, bufferBytes);
  Skipper owner{skipAfter, skipUntil, {}};
  scan.Start(DayNumber(92, 3, 15));
  if (RunScan(scan, reader, "T.CAT", owner) == ScanEnd::kEndOfFile) owner.EndOfEntry(scan);
  return {owner.ends, screen.grid().RowBytes(1) + screen.grid().RowBytes(2), scan.currentLine,
          scan.badFormat};
}

TEST(ScanTest, SkippingTheRestOfAnEntryCountsAsStoringIt) {
  // Entries of every length, short and blank lines, a line longer than the
  // small buffers, "[" inside lines, and every kind of line end.
  std::string crlf = "preamble\r\n\r\n";
  for (int e = 0; e < 40; ++e) {
    crlf += "[7000" + std::to_string(e) + ",1]    Lib: " + std::to_string(e % 18) + "\r\n";
    // 0 to 16 lines after the header, so entries range from a header alone to 17 lines, more than
    // the 14 slots. The longest text line has 105 characters, too long for a slot and for the
    // smaller buffers.
    for (int k = 0; k < e % 17; ++k) {
      crlf +=
          k % 3 == 0 ? "" : (k % 3 == 1 ? "x [not a header]" : "  text " + std::string(k * 7, 'y'));
      crlf += "\r\n";
    }
    if (e == 20) crlf += std::string(300, 'L') + "\r\n";
  }
  std::string lf = crlf;
  // Erasing the CR moves the LF to the same place, so the search can go on from there.
  for (size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;) lf.erase(at, 1);
  std::string cr = crlf;
  for (size_t at = 0; (at = cr.find("\r\n", at)) != std::string::npos;) cr.erase(at + 1, 1);
  std::string mixed = crlf;
  for (size_t at = 0, n = 0; (at = mixed.find("\r\n", at)) != std::string::npos; ++n) {
    // Line ends go CR LF, LF, CR LF and repeat. The step of 1 below is needed: without it a CR LF
    // that was kept would be found again and lose its CR on the next round.
    if (n % 3 == 1) mixed.erase(at, 1);
    at += 1;
  }
  const std::vector<std::pair<std::string, std::string>> files = {
      {"CR LF, final ^Z", crlf + "\x1A"},
      {"LF alone, no final line end", lf + "[9,9] Lib: 1\nlast line"},
      {"CR alone", cr},
      {"mixed", mixed + "\x1A junk after"},
  };
  for (const auto& [name, bytes] : files) {
    for (size_t buffer :
         {size_t{32}, size_t{61}, size_t{100}, size_t{256}, LineReader::kBufferBytes}) {
      // The reference stores every line and uses the same buffer size, so the skip is the only
      // difference between the runs.
      const SkipRun stored = RunSkipping(bytes, buffer, 0);
      // Guards against a comparison that passes because hardly any entries were found.
      ASSERT_GT(stored.ends.size(), 30u) << name;
      for (const auto& [skipAfter, skipUntil] :
           std::vector<std::pair<int, int>>{{1, CatalogScan::kNextEntry},
                                            {2, CatalogScan::kNextEntry},
                                            {5, CatalogScan::kNextEntry},
                                            {2, 5},
                                            {1, 14}}) {
        const SkipRun skipped = RunSkipping(bytes, buffer, skipAfter, skipUntil);
        const std::string how = name + ", buffer " + std::to_string(buffer) + ", skip after " +
                                std::to_string(skipAfter) + " to " + std::to_string(skipUntil);
        // Must be fatal, since the loop below indexes both lists by the same i.
        ASSERT_EQ(skipped.ends.size(), stored.ends.size()) << how;
        for (size_t i = 0; i < stored.ends.size(); ++i) {
          // Copies, because slots are blanked for this skip only and the reference serves the next
          // one too.
          EntryEnd expected = stored.ends[i];
          EntryEnd got = skipped.ends[i];
          // What the slots after the skip's start hold is left open (a line
          // that is not whole in the buffer is still stored).
          if (skipAfter < 2) expected.slot2 = got.slot2 = "";
          // For the skip from 2 to 5, slot 5 stays in the comparison: storing has to resume there
          // with the right line.
          if (skipAfter < 5 && skipUntil > 5) expected.slot5 = got.slot5 = "";
          EXPECT_EQ(got, expected) << how << ", entry " << i;
        }
        EXPECT_EQ(skipped.rows, stored.rows) << how;
        EXPECT_EQ(skipped.lastLine, stored.lastLine) << how;
        EXPECT_EQ(skipped.badFormat, stored.badFormat) << how;
      }
    }
  }
}

TEST(ScanTest, ThePreambleIsNeverSkipped) {
  // An owner asking to skip before any header still has the preamble
  // counted line by line, so the format test sees its 51st line.
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += "text line " + std::to_string(i) + "\r\n";
  const SkipRun run = RunSkipping(sixty + "[1,1] Lib: 1\r\n", LineReader::kBufferBytes, 1);
  EXPECT_TRUE(run.badFormat);
  EXPECT_EQ(run.lastLine, "text line 51");
}

TEST(NumbersTest, FormatNumberIntoMatchesFormatNumber) {
  for (int64_t n : {int64_t{0}, int64_t{5}, int64_t{-5}, int64_t{1991}, int64_t{9999},
                    int64_t{10000}, int64_t{-99999}, int64_t{123456789}, int64_t{INT64_MIN}}) {
    // The narrow widths make most of these numbers too long, so the overflow form is compared as
    // well. INT64_MIN is included because its negation does not fit in int64_t.
    for (int width : {1, 2, 4, 5, 6, 8, 10}) {
      // The width is taken from the string's size, and a "?" left over would show a place that was
      // not written.
      std::string out(static_cast<size_t>(width), '?');
      FormatNumberInto(out, n);
      EXPECT_EQ(out, FormatNumber(n, width)) << n << " " << width;
    }
  }
  // Four digits are already too many for a width of 4: "%" takes the first place and the last
  // three digits remain.
  EXPECT_EQ(FormatNumber(1991, 4), "%991");
  // Blanks are passed over even between digits, and the first other character ends the number.
  EXPECT_EQ(ReadNumber(" 1 2x"), 12);
  EXPECT_EQ(ReadNumber("abc"), 0);
}

}  // namespace
}  // namespace librix
