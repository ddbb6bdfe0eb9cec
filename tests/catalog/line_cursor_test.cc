// The line cursor: counting, the slots of an entry, its header values, the
// format tests, ticks, and the lines a taker does not need.
#include "catalog/line_cursor.h"

#include <gtest/gtest.h>

#include <sstream>

#include "catalog/dates.h"
#include "catalog/numbers.h"
#include "support/flow.h"

namespace librix {
namespace {

// A whole pass over `bytes`, every entry kept as it was handed out.
struct Pass {
  test::TempDir dir;
  Platform platform;
  std::vector<FinishedEntry> entries;
  std::vector<int64_t> ticks;  // the line count at each tick
  CursorStep end{};
  PassProgress progress;
  FormatVerdict verdict{};
  std::string lastLine;

  explicit Pass(const std::string& bytes, int32_t day = DayNumber(92, 3, 15),
                CursorOptions options = {}, size_t bufferBytes = 256)
      : platform(dir.path()) {
    dir.Write("T.CAT", bytes);
    LineCursor cursor(platform, "T.CAT", day, std::move(options), bufferBytes);
    while ((end = cursor.Next()) == CursorStep::kEntry || end == CursorStep::kTick) {
      if (end == CursorStep::kTick) {
        ticks.push_back(cursor.progress().lines);
      } else {
        entries.push_back(cursor.entry());
      }
    }
    progress = cursor.progress();
    verdict = cursor.verdict();
    lastLine = cursor.lastLine();
  }
};

const std::string kHeader = "[70000,1001]    Lib:  1";
const std::string kFileLine = "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91";

TEST(LineCursorTest, ThreeLinesCountTheExtraEmptyLine) {
  Pass p("a\r\nb\r\nc\r\n");
  EXPECT_EQ(p.progress.lines, 4);
  EXPECT_EQ(p.progress.bytePos, 11);
  EXPECT_EQ(p.end, CursorStep::kStopped);  // no header at all
  EXPECT_EQ(p.verdict, FormatVerdict::kNoHeaderLine);
  EXPECT_EQ(p.lastLine, "");
}

TEST(LineCursorTest, EntriesIntoSlots) {
  std::vector<std::string> lines = {"preamble", kHeader, kFileLine};
  for (int i = 3; i <= 20; ++i)
    lines.push_back("line " + std::to_string(i) + std::string(200, 'x'));
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  bytes +=
      "["
      "\r\n";  // a header line of "[" alone
  Pass p(bytes);
  EXPECT_EQ(p.end, CursorStep::kEnd);
  ASSERT_EQ(p.entries.size(), 2u);
  const CatalogRecord& r = p.entries[0].record;
  EXPECT_EQ(r.Slot(1), kHeader + std::string(79 - kHeader.size(), ' '));
  EXPECT_EQ(r.Slot(13).substr(0, 8), "line 13x");
  EXPECT_EQ(r.Slot(13).size(), 79u);
  EXPECT_EQ(r.Slot(14).substr(0, 8), "line 20x");  // the 15th and later lines overwrite slot 14
  EXPECT_EQ(r.libraryNumber, 1);
  EXPECT_EQ(r.libraryText, " 1");
  EXPECT_EQ(r.dateText, "26-Oct-91");
  EXPECT_EQ(r.weeksOld, 20);
  EXPECT_EQ(p.entries[0].length, 25 + 55 + 7 * 208 + 11 * 209);  // each line with its CR LF
  EXPECT_EQ(p.entries[0].offset, 10);                            // after the preamble line
  EXPECT_EQ(p.entries[0].number, 1);
  // The "[" entry holds "[" and 4 blanks, then the extra empty line as 4 blanks.
  const CatalogRecord& last = p.entries[1].record;
  EXPECT_EQ(last.Slot(1).substr(0, 6), "[     ");
  EXPECT_EQ(last.Slot(2), std::string(79, ' '));
  EXPECT_EQ(p.entries[1].length, 3 + 2);
  EXPECT_EQ(p.entries[1].number, 2);
  EXPECT_EQ(p.entries[1].offset, static_cast<int64_t>(bytes.size()) - 3);
  EXPECT_EQ(p.progress.bytePos, static_cast<int64_t>(bytes.size()) + 2);
  EXPECT_EQ(p.progress.finished, 2);
}

TEST(LineCursorTest, ParseHeaderFields) {
  struct Case {
    std::string header;
    std::string fileLine;
    int16_t library;
    std::string libraryText;
    int16_t weeks;
  };
  const std::vector<Case> cases = {
      {"[1,1]           Lib: 123", kFileLine, 123, "23", 20},
      {"[1,1]           Lib:  x", kFileLine, 0, " 0", 20},
      {"[1,1]           Lib:70000", kFileLine, 4464, "64", 20},  // low 16 bits
      {"[1,1]           Lib: -5", kFileLine, -5, "-5", 20},
      {"[1,1]           Lib:40000", kFileLine, -25536, "36", 20},
      {"[1,1]           Lib:32768", kFileLine, -32768, "68", 20},
      {"[1,1]           Lib:  7", "SHORT", 7, " 7", 5200},  // no date: no month
      {"[1,1]           Lib:  7", "X/Bin           Bytes:      1, Count:    1, 15-mar-92", 7, " 7",
       0},
  };
  for (const Case& c : cases) {
    Pass p(kHeader + "\r\n" + c.header + "\r\n" + c.fileLine + "\r\n");
    ASSERT_EQ(p.entries.size(), 2u) << c.header;
    const CatalogRecord& r = p.entries[1].record;
    EXPECT_EQ(r.libraryNumber, c.library) << c.header;
    EXPECT_EQ(r.libraryText, c.libraryText) << c.header;
    EXPECT_EQ(r.weeksOld, c.weeks) << c.header;
  }
}

TEST(LineCursorTest, FormatTests) {
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += "text line " + std::to_string(i) + "\r\n";
  Pass none(sixty);
  EXPECT_EQ(none.end, CursorStep::kStopped);
  EXPECT_EQ(none.verdict, FormatVerdict::kNoHeaderInFirstLines);
  EXPECT_EQ(none.progress.lines, 51);
  EXPECT_EQ(none.lastLine, "text line 51");

  std::string late;
  for (int i = 1; i <= 50; ++i) late += "text\r\n";
  Pass accepted(late + kHeader + "\r\n" + kFileLine + "\r\n");
  EXPECT_EQ(accepted.end, CursorStep::kEnd);
  EXPECT_EQ(accepted.entries.size(), 1u);

  Pass lower("intro\r\n[70000,1001]    lib:  1\r\n" + kFileLine + "\r\n");
  EXPECT_EQ(lower.end, CursorStep::kStopped);
  EXPECT_EQ(lower.verdict, FormatVerdict::kFirstHeaderWithoutLib);
  EXPECT_EQ(lower.lastLine, "[70000,1001]    lib:  1");
  EXPECT_EQ(lower.progress.lines, 2);

  Pass inside("[x] Library\r\n[no label]\r\n");  // "Lib" in a longer word; later headers untested
  EXPECT_EQ(inside.end, CursorStep::kEnd);
  EXPECT_EQ(inside.entries.size(), 2u);

  Pass empty("");
  EXPECT_EQ(empty.end, CursorStep::kStopped);
  EXPECT_EQ(empty.verdict, FormatVerdict::kEmpty);
  EXPECT_EQ(empty.progress.lines, 0);
}

TEST(LineCursorTest, CountersAsTheyStoodEveryKCounterStrideLines) {
  // A header at every 20th line after the first, its library the line's number.
  std::string bytes = kHeader + "\r\n";
  for (int i = 0; i < 200; ++i) {
    bytes += (i % 20 == 19 ? "[1,1]           Lib:" + FormatNumber(i, 4).substr(1) : "x") + "\r\n";
  }
  test::TempDir dir;
  dir.Write("T.CAT", bytes);
  Platform platform(dir.path());
  LineCursor cursor(platform, "T.CAT", DayNumber(92, 3, 15), {}, 256);
  int64_t entryAt64 = -2;
  while (cursor.Next() == CursorStep::kEntry) {
    const PassProgress& p = cursor.progress();
    // Line 64 belongs to the fourth entry; the snapshot at it holds the
    // entry of the line stored before it.
    if (p.shownLines == 64 && entryAt64 == -2) entryAt64 = p.shownEntry;
    EXPECT_EQ(p.shownLines, p.lines / 64 * 64);
    // Handed out at the next header (or the end), each entry's own library.
    const int64_t n = cursor.entry().number;
    EXPECT_EQ(n, p.entryNumber - 1);
    EXPECT_EQ(std::string(p.library.data(), 2),
              n == 1 ? " 1" : FormatNumber(20 * n - 21, 4).substr(2));
  }
  EXPECT_EQ(entryAt64, 4);
  EXPECT_EQ(cursor.progress().lines, 202);
  EXPECT_EQ(cursor.progress().storedEntry, 11);
  EXPECT_EQ(cursor.progress().finished, 11);
}

// Ticks come before every tickEvery-th line the pass reads itself: the lines
// a taker has no use for, skipped in bulk, do not count.
TEST(LineCursorTest, TicksBeforeEverySixteenthLineRead) {
  std::string bytes = "preamble\r\n";
  for (int e = 0; e < 20; ++e) {
    bytes += kHeader + "\r\n" + kFileLine + "\r\n\r\n  Title   : T\r\n  Keywords: K" +
             std::to_string(e) + "\r\n\r\n  text\r\n\r\n";
  }
  CursorOptions every;
  every.tickEvery = 16;
  Pass all(bytes, DayNumber(92, 3, 15), every, LineReader::kBufferBytes);
  ASSERT_EQ(all.entries.size(), 20u);
  std::vector<int64_t> expected;
  for (int64_t at = 0; at < all.progress.lines; at += 16) expected.push_back(at);
  EXPECT_EQ(all.ticks, expected);

  CursorOptions header = every;
  header.slots = 1u << 1;  // only the header line: every other line skipped in bulk
  Pass skipping(bytes, DayNumber(92, 3, 15), header, LineReader::kBufferBytes);
  ASSERT_EQ(skipping.entries.size(), 20u);
  // The preamble, then one line read by the pass in each entry of 8 lines.
  EXPECT_EQ(skipping.ticks, (std::vector<int64_t>{0, 1 + 8 * 15}));
  EXPECT_EQ(skipping.progress.lines, all.progress.lines);
}

// The text kept of an entry is its first lines: a long line that does not
// fit ends it, and the short lines after it are not kept either.
TEST(LineCursorTest, TheTextKeptEndsAtTheFirstLineBeyondItsLimit) {
  const std::string bytes =
      kHeader + "\r\n" + kFileLine + "\r\n" + std::string(100, 'L') + "\r\nshort\r\nx\r\n";
  CursorOptions keep;
  keep.keepTextBytes = kHeader.size() + kFileLine.size() + 20;
  Pass p(bytes, DayNumber(92, 3, 15), keep);
  ASSERT_EQ(p.entries.size(), 1u);
  EXPECT_EQ(p.entries[0].text, (std::vector<std::string>{kHeader, kFileLine}));
  // The slots still have every line.
  EXPECT_EQ(p.entries[0].record.Slot(4).substr(0, 5), "short");

  keep.keepTextBytes = 1 << 20;
  Pass whole(bytes, DayNumber(92, 3, 15), keep);
  ASSERT_EQ(whole.entries.size(), 1u);
  EXPECT_EQ(whole.entries[0].text,
            (std::vector<std::string>{kHeader, kFileLine, std::string(100, 'L'), "short", "x    ",
                                      "    "}));
}

// What a pass has counted when an entry is handed out, and the slots it has
// stored by then.
struct EntryEnd {
  int64_t number, offset, length, lines, bytePos;
  std::string slot1, slot2, slot5;
  bool operator==(const EntryEnd&) const = default;
  friend void PrintTo(const EntryEnd& e, std::ostream* os) {
    *os << "entry " << e.number << " at " << e.offset << ", " << e.length << " bytes, lines "
        << e.lines << ", bytes " << e.bytePos << ", slot 1 \"" << e.slot1 << "\", slot 2 \""
        << e.slot2 << "\", slot 5 \"" << e.slot5 << "\"";
  }
};

struct SkipRun {
  std::vector<EntryEnd> ends;
  PassProgress progress;
  std::string lastLine;
  CursorStep end;
  std::vector<int64_t> turnedDown;  // the numbers of the entries turned down
};

// A pass that stores only `slots` (the lines of the others are skipped where
// they are whole in the buffer) and, with `askAt`, turns down every entry of
// even number once its slot `askAt` is stored.
SkipRun RunSkipping(const std::string& bytes, size_t bufferBytes, uint32_t slots, int askAt = 0) {
  test::TempDir dir;
  dir.Write("T.CAT", bytes);
  Platform platform(dir.path());
  CursorOptions options;
  options.slots = slots;
  const LineCursor* self = nullptr;
  SkipRun run{};
  if (askAt != 0) {
    options.askSlots = 1u << askAt;
    // Entry k is read while k header lines have been parsed.
    options.reject = [&self, &run, askAt](const CatalogRecord&, int slot) {
      EXPECT_EQ(slot, askAt);
      const int64_t number = self->progress().entryNumber;
      if (number % 2 != 0) return false;
      run.turnedDown.push_back(number);
      return true;
    };
  }
  LineCursor cursor(platform, "T.CAT", DayNumber(92, 3, 15), std::move(options), bufferBytes);
  self = &cursor;
  while ((run.end = cursor.Next()) == CursorStep::kEntry) {
    const FinishedEntry& e = cursor.entry();
    const PassProgress& p = cursor.progress();
    run.ends.push_back({e.number, e.offset, e.length, p.lines, p.bytePos, e.record.Slot(1),
                        e.record.Slot(2), e.record.Slot(5)});
  }
  run.progress = cursor.progress();
  run.lastLine = cursor.lastLine();
  return run;
}

bool SameProgress(const PassProgress& a, const PassProgress& b) {
  return a.lines == b.lines && a.bytePos == b.bytePos && a.entryNumber == b.entryNumber &&
         a.storedEntry == b.storedEntry && a.library == b.library && a.finished == b.finished &&
         a.shownLines == b.shownLines && a.shownEntry == b.shownEntry;
}

TEST(LineCursorTest, SkippingTheLinesOfNoUseCountsAsStoringThem) {
  // Entries of every length, short and blank lines, a line longer than the
  // small buffers, "[" inside lines, and every kind of line end.
  std::string crlf = "preamble\r\n\r\n";
  for (int e = 0; e < 40; ++e) {
    crlf += "[7000" + std::to_string(e) + ",1]    Lib: " + std::to_string(e % 18) + "\r\n";
    for (int k = 0; k < e % 17; ++k) {
      crlf +=
          k % 3 == 0 ? "" : (k % 3 == 1 ? "x [not a header]" : "  text " + std::string(k * 7, 'y'));
      crlf += "\r\n";
    }
    if (e == 20) crlf += std::string(300, 'L') + "\r\n";
  }
  std::string lf = crlf;
  for (size_t at = 0; (at = lf.find("\r\n", at)) != std::string::npos;) lf.erase(at, 1);
  std::string cr = crlf;
  for (size_t at = 0; (at = cr.find("\r\n", at)) != std::string::npos;) cr.erase(at + 1, 1);
  std::string mixed = crlf;
  for (size_t at = 0, n = 0; (at = mixed.find("\r\n", at)) != std::string::npos; ++n) {
    if (n % 3 == 1) mixed.erase(at, 1);
    at += 1;
  }
  const std::vector<std::pair<std::string, std::string>> files = {
      {"CR LF, final ^Z", crlf + "\x1A"},
      {"LF alone, no final line end", lf + "[9,9] Lib: 1\nlast line"},
      {"CR alone", cr},
      {"mixed", mixed + "\x1A junk after"},
  };
  auto slots = [](std::initializer_list<int> ks) {
    uint32_t bits = 0;
    for (int k : ks) bits |= 1u << k;
    return bits;
  };
  struct Config {
    const char* what;
    uint32_t slots;
    int askAt;
  };
  const std::vector<Config> configs = {{"slot 1 alone", slots({1}), 0},
                                       {"slots 1 and 2", slots({1, 2}), 0},
                                       {"slots 1 to 5", slots({1, 2, 3, 4, 5}), 0},
                                       {"slots 1, 2 and 5", slots({1, 2, 5}), 0},
                                       {"slots 1 and 14", slots({1, 14}), 0},
                                       {"even entries turned down at slot 1", kAllSlots, 1},
                                       {"even entries turned down at slot 2", kAllSlots, 2},
                                       {"even entries turned down at slot 5", kAllSlots, 5}};
  for (const auto& [name, bytes] : files) {
    for (size_t buffer :
         {size_t{32}, size_t{61}, size_t{100}, size_t{256}, LineReader::kBufferBytes}) {
      const SkipRun stored = RunSkipping(bytes, buffer, kAllSlots);
      ASSERT_GT(stored.ends.size(), 30u) << name;
      for (const Config& c : configs) {
        const SkipRun skipped = RunSkipping(bytes, buffer, c.slots, c.askAt);
        const std::string how = name + ", buffer " + std::to_string(buffer) + ", " + c.what;
        if (c.askAt != 0) {
          EXPECT_GT(skipped.turnedDown.size(), 5u) << how;
        }
        std::vector<EntryEnd> expected;
        for (EntryEnd e : stored.ends) {
          // An entry turned down is not handed out (one too short to reach
          // the slot asked about is); the slots not asked for stay blank.
          if (std::count(skipped.turnedDown.begin(), skipped.turnedDown.end(), e.number)) continue;
          if ((c.slots & (1u << 1)) == 0) e.slot1 = std::string(79, ' ');
          if ((c.slots & (1u << 2)) == 0) e.slot2 = std::string(79, ' ');
          if ((c.slots & (1u << 5)) == 0) e.slot5 = std::string(79, ' ');
          expected.push_back(e);
        }
        EXPECT_EQ(skipped.ends, expected) << how;
        EXPECT_TRUE(SameProgress(skipped.progress, stored.progress)) << how;
        EXPECT_EQ(skipped.lastLine, stored.lastLine) << how;
        EXPECT_EQ(skipped.end, stored.end) << how;
      }
    }
  }
}

TEST(LineCursorTest, ThePreambleIsNeverSkipped) {
  // A pass that stores only the header still has the preamble counted line
  // by line, so the format test sees its 51st line.
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += "text line " + std::to_string(i) + "\r\n";
  const SkipRun run = RunSkipping(sixty + "[1,1] Lib: 1\r\n", LineReader::kBufferBytes, 1u << 1);
  EXPECT_EQ(run.end, CursorStep::kStopped);
  EXPECT_EQ(run.lastLine, "text line 51");
}

// Everything a pass hands out, step by step: each tick's counters, each
// entry's slots, figures and text, the end, the verdict and the last line.
// The taker writes every slot of each entry after reading it (more than the
// decoration does), and closes the pass after `closeAfter` entries (0:
// never).
std::string Trace(LineCursor& cursor, int closeAfter) {
  std::ostringstream out;
  auto counters = [&out](const PassProgress& p) {
    out << p.lines << "/" << p.bytePos << "/" << p.entryNumber << "/" << p.storedEntry << "/"
        << p.library[0] << p.library[1] << "/" << p.finished << "/" << p.shownLines << "/"
        << p.shownEntry << "\n";
  };
  CursorStep step;
  int handed = 0;
  while ((step = cursor.Next()) == CursorStep::kEntry || step == CursorStep::kTick) {
    counters(cursor.progress());
    if (step == CursorStep::kTick) continue;
    FinishedEntry& e = cursor.entry();
    const CatalogRecord& r = e.record;
    out << "entry " << e.number << " " << e.offset << " " << e.length << " " << r.libraryNumber
        << " [" << r.libraryText << "] [" << r.dateText << "] " << r.weeksOld << " " << r.avgPerWeek
        << "\n";
    for (const std::string& slot : r.lines) out << "|" << slot << "|\n";
    for (const std::string& line : e.text) out << "text |" << line << "|\n";
    for (std::string& slot : e.record.lines) slot.assign(kSlotWidth, '#');
    if (++handed == closeAfter) cursor.Close();
  }
  counters(cursor.progress());
  out << "end " << static_cast<int>(step) << " " << static_cast<int>(cursor.verdict()) << " |"
      << cursor.lastLine() << "| " << cursor.ReadFailed() << "\n";
  return out.str();
}

TEST(LineCursorTest, AReopenedCursorPassesAsANewOne) {
  // One cursor opened again on file after file, with other options and
  // buffers each time, and a new cursor reading with the memory of the one
  // before it, hand out what a new cursor over the same file hands out:
  // nothing of the pass before (its bytes in the buffer kept, its slots, its
  // text, its counters, its end) shows.
  std::string catalog = "preamble\r\n\r\n";
  for (int e = 0; e < 30; ++e) {
    catalog += "[7000" + std::to_string(e) + ",1]    Lib: " + std::to_string(e % 18) + "\r\n";
    catalog += "F" + std::to_string(e) + ".ZIP/Bin  Bytes: " + std::to_string(100 * e) +
               ", Count: " + std::to_string(e) + ", 0" + std::to_string(1 + e % 9) + "-Jan-92\r\n";
    for (int k = 0; k < e % 19; ++k) {
      catalog += k % 4 == 0 ? "" : "  line " + std::to_string(k) + std::string(k * 5, 'y');
      catalog += k % 5 == 2 ? "\n" : "\r\n";
    }
    if (e == 12) catalog += std::string(300, 'L') + "\r\n";
  }
  std::string sixty;
  for (int i = 1; i <= 60; ++i) sixty += "text line " + std::to_string(i) + "\r\n";
  const std::string shortOne = "[1,1] Lib: 7\r\nA.ZIP/Bin  Bytes: 5, Count: 1, 01-Feb-92";
  auto slots = [](std::initializer_list<int> ks) {
    uint32_t bits = 0;
    for (int k : ks) bits |= 1u << k;
    return bits;
  };
  struct PassCase {
    const char* what;
    std::string bytes;
    uint32_t slots;
    uint32_t tickEvery;
    size_t keepText;
    int askAt;  // entries of even number turned down once this slot is stored
    bool rawNone;
    size_t buffer;
    int closeAfter;
  };
  const std::vector<PassCase> cases = {
      {"all slots, ticks, text kept", catalog, kAllSlots, 4, 1 << 20, 0, false, 256, 0},
      {"a short file after it in the same buffer", shortOne, kAllSlots, 0, 0, 0, false, 256, 0},
      {"the build's slots", catalog, slots({1, 2, 5}), 16, 0, 0, false, 61, 0},
      {"closed after three entries", catalog, kAllSlots, 0, 200, 0, false, 61, 3},
      {"entries turned down at slot 2", catalog, kAllSlots, 1, 0, 2, false, 61, 0},
      {"not a catalog", sixty, kAllSlots, 0, 1 << 20, 0, false, 4096, 0},
      {"counted in bulk", catalog, slots({1}), 16, 0, 0, true, LineReader::kBufferBytes, 0},
      {"no file at all", "", kAllSlots, 2, 0, 0, false, LineReader::kBufferBytes, 0},
      {"the real buffer again", catalog, kAllSlots, 0, 1 << 20, 1, false, LineReader::kBufferBytes,
       0},
      {"slots 1 and 14, the first header without Lib", "[1,1] no library\r\nx\r\n", slots({1, 14}),
       0, 0, 0, false, 32, 0},
  };
  test::TempDir dir;
  Platform platform(dir.path());
  LineCursor reopened(platform, "NONE.CAT", 0);
  ReaderRoom room;
  int64_t number = 0;
  auto optionsOf = [&number](const PassCase& c, const LineCursor* const& self) {
    CursorOptions options;
    options.slots = c.slots;
    options.tickEvery = c.tickEvery;
    options.keepTextBytes = c.keepText;
    if (c.askAt != 0) {
      options.askSlots = 1u << c.askAt;
      options.reject = [&self, &number](const CatalogRecord&, int) {
        number = self->progress().entryNumber;
        return number % 2 == 0;
      };
    }
    if (c.rawNone) options.raw.need = [] { return RawNeed::kNone; };
    return options;
  };
  for (const PassCase& c : cases) {
    const std::string name = std::string("C") + std::to_string(&c - cases.data()) + ".CAT";
    if (!c.bytes.empty()) dir.Write(name, c.bytes);
    const LineCursor* self = nullptr;
    LineCursor fresh(platform, name, DayNumber(92, 3, 15), optionsOf(c, self), c.buffer);
    self = &fresh;
    const std::string want = Trace(fresh, c.closeAfter);
    const LineCursor* reopenedSelf = &reopened;
    reopened.Reopen(name, DayNumber(92, 3, 15), optionsOf(c, reopenedSelf), c.buffer);
    EXPECT_EQ(Trace(reopened, c.closeAfter), want) << c.what;

    // A new cursor that reads with the memory the cursor before it read
    // with: the room is taken where it is of the buffer's size, given back
    // whole, and nothing the other file left in it shows.
    const char* const lentBefore = room.capacity == c.buffer ? room.buffer.get() : nullptr;
    {
      const LineCursor* lentSelf = nullptr;
      CursorOptions options = optionsOf(c, lentSelf);
      options.room = &room;
      LineCursor lent(platform, name, DayNumber(92, 3, 15), std::move(options), c.buffer);
      lentSelf = &lent;
      EXPECT_EQ(Trace(lent, c.closeAfter), want) << c.what << ", lent memory";
    }
    if (!c.bytes.empty()) {
      EXPECT_EQ(room.capacity, c.buffer) << c.what;
      ASSERT_NE(room.buffer, nullptr) << c.what;
      if (lentBefore != nullptr) {
        EXPECT_EQ(room.buffer.get(), lentBefore) << c.what;
      }
    }
  }
}

TEST(NumbersTest, FormatNumberIntoMatchesFormatNumber) {
  for (int64_t n : {int64_t{0}, int64_t{5}, int64_t{-5}, int64_t{1991}, int64_t{9999},
                    int64_t{10000}, int64_t{-99999}, int64_t{123456789}, int64_t{INT64_MIN}}) {
    for (int width : {1, 2, 4, 5, 6, 8, 10}) {
      std::string out(static_cast<size_t>(width), '?');
      FormatNumberInto(out, n);
      EXPECT_EQ(out, FormatNumber(n, width)) << n << " " << width;
    }
  }
  EXPECT_EQ(FormatNumber(1991, 4), "%991");
  EXPECT_EQ(ReadNumber(" 1 2x"), 12);
  EXPECT_EQ(ReadNumber("abc"), 0);
}

}  // namespace
}  // namespace librix
