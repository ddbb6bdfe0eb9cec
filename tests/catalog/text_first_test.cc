// The text-first pass against the line-by-line pass: over the fuzz corpus,
// the samples, generated catalogs and random files with every kind of line
// end, long lines and ^Z, for text searches of every kind, the entries a
// search shows, the counters at each of them and at every tick, the end, a
// read failing at every operation and a pass closed part-way must all be
// those of the pass that reads every line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/index.h"
#include "catalog/line_cursor.h"
#include "catalog/matching.h"
#include "catalog_generator.h"
#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::CorpusAndSamples;
using test::Generated;
using test::MixedCatalog;

constexpr std::string_view kBase = "UTILS";

// What an entry shown by the search is, and what the counters say there.
struct Shown {
  int64_t number = 0, offset = 0, length = 0;
  std::array<std::string, kEntrySlots> slots;
  std::string libraryText, dateText;
  int16_t weeks = 0;
  int32_t average = 0;
  PassProgress progress;
};

bool Same(const PassProgress& a, const PassProgress& b) {
  return a.lines == b.lines && a.bytePos == b.bytePos && a.entryNumber == b.entryNumber &&
         a.storedEntry == b.storedEntry && a.library == b.library && a.finished == b.finished &&
         a.shownLines == b.shownLines && a.shownEntry == b.shownEntry;
}

std::string Describe(const PassProgress& p) {
  std::ostringstream out;
  out << "lines " << p.lines << " bytePos " << p.bytePos << " entry " << p.entryNumber << " stored "
      << p.storedEntry << " library \"" << p.library[0] << p.library[1] << "\" finished "
      << p.finished << " shown " << p.shownLines << "/" << p.shownEntry;
  return out.str();
}

bool Same(const Shown& a, const Shown& b) {
  return a.number == b.number && a.offset == b.offset && a.length == b.length &&
         a.slots == b.slots && a.libraryText == b.libraryText && a.dateText == b.dateText &&
         a.weeks == b.weeks && a.average == b.average && Same(a.progress, b.progress);
}

struct Trace {
  std::vector<Shown> shown;
  std::vector<PassProgress> ticks;
  PassProgress end;
  CursorStep last = CursorStep::kEnd;
  FormatVerdict verdict = FormatVerdict::kCatalog;
  std::string lastLine;
  bool readFailed = false;
  int64_t operations = 0;  // the file operations of the pass: the same reads
};

struct PassSetup {
  std::string_view bytes;
  SearchSpec spec;
  size_t buffer = LineReader::kBufferBytes;
  int64_t failAt = 0;
  // Close the pass at the tick where this many lines have been counted (-1: run to the end).
  int64_t closeAtLines = -1;
};

// One search over the catalog, as the sequential search runs it: each entry
// handed out is decorated and tested, or shown untested after an Enter; after
// every third entry shown the search shows the next one untested, then tests
// again. `textFirst`: the search's own options; otherwise the pass that
// reads, stores and hands out every line and entry, with a tick before each
// line.
Trace RunSearch(const PassSetup& s, bool textFirst) {
  // The file is written once for all the passes over it.
  static test::TempDir dir;
  static std::string written = "(none)";
  if (written != s.bytes) {
    dir.Write("T.CAT", s.bytes);
    written = s.bytes;
  }
  Platform platform(dir.path());
  platform.faults.failAt = s.failAt;
  bool testEach = true;
  CursorOptions options;
  if (textFirst) {
    options = SequentialPassOptions(
        s.spec, kBase, [&testEach] { return testEach; }, true);
    options.tickEvery = 16;
  } else {
    options.tickEvery = 1;
  }
  LineCursor cursor(platform, "T.CAT", DayNumber(92, 3, 15), std::move(options), s.buffer);
  Trace trace;
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kTick || step == CursorStep::kEntry) {
    if (step == CursorStep::kTick) {
      trace.ticks.push_back(cursor.progress());
      if (cursor.progress().lines == s.closeAtLines) {
        cursor.Close();
        break;
      }
      continue;
    }
    FinishedEntry& e = cursor.entry();
    ComputeAverage(e.record);
    DecorateEntry(kBase, e.record);
    if (testEach && !EntryMatches(s.spec, e.record)) continue;
    Shown shown{e.number,
                e.offset,
                e.length,
                e.record.lines,
                e.record.libraryText,
                e.record.dateText,
                e.record.weeksOld,
                e.record.avgPerWeek,
                cursor.progress()};
    trace.shown.push_back(shown);
    testEach = trace.shown.size() % 3 != 0;
  }
  trace.end = cursor.progress();
  trace.last = step;
  trace.verdict = cursor.verdict();
  trace.lastLine = cursor.lastLine();
  trace.readFailed = cursor.ReadFailed();
  cursor.Close();
  trace.operations = platform.operationCount();
  return trace;
}

std::string What(const PassSetup& s, const std::string& name) {
  return name + ", field " + std::to_string(s.spec.SearchField) + " \"" + s.spec.SearchText +
         "\", buffer " + std::to_string(s.buffer) +
         (s.failAt ? ", fault at " + std::to_string(s.failAt) : "") +
         (s.closeAtLines >= 0 ? ", closed at line " + std::to_string(s.closeAtLines) : "");
}

// The text-first search against the reference; returns the text-first trace.
Trace ExpectSameSearch(const PassSetup& s, const std::string& name) {
  const Trace want = RunSearch(s, false);
  const Trace got = RunSearch(s, true);
  const std::string what = What(s, name);
  EXPECT_EQ(got.shown.size(), want.shown.size()) << what;
  for (size_t i = 0; i < std::min(got.shown.size(), want.shown.size()); ++i) {
    if (!Same(got.shown[i], want.shown[i])) {
      ADD_FAILURE() << what << ": shown entry " << i << ": number " << got.shown[i].number
                    << " against " << want.shown[i].number << "; "
                    << Describe(got.shown[i].progress) << " against "
                    << Describe(want.shown[i].progress);
      break;
    }
  }
  // The reference ticks before every line: its counters after L lines are
  // its tick L (each text-first tick must show those).
  for (const PassProgress& tick : got.ticks) {
    const auto lines = static_cast<size_t>(tick.lines);
    if (lines >= want.ticks.size() || !Same(tick, want.ticks[lines])) {
      ADD_FAILURE() << what << ": tick " << Describe(tick) << " against "
                    << (lines < want.ticks.size() ? Describe(want.ticks[lines]) : "none");
      break;
    }
  }
  EXPECT_TRUE(Same(got.end, want.end))
      << what << ": " << Describe(got.end) << " against " << Describe(want.end);
  EXPECT_EQ(got.last, want.last) << what;
  EXPECT_EQ(got.verdict, want.verdict) << what;
  EXPECT_EQ(got.lastLine, want.lastLine) << what;
  EXPECT_EQ(got.readFailed, want.readFailed) << what;
  EXPECT_EQ(got.operations, want.operations) << what;
  return got;
}

SearchSpec Spec(int16_t field, std::string text) { return SearchSpec{field, std::move(text)}; }

// Text searches of every kind: texts found nowhere, in some keyword lines,
// in every entry (the keyword label's K, a library digit), in other lines
// than the one tested, in the decorated lines on either side of the rule
// that lets File Name and User ID look in the bytes first.
std::vector<SearchSpec> Searches() {
  return {Spec(field::kKeyword, "ZZZQQ"),   Spec(field::kKeyword, "XYLOGRAPH"),
          Spec(field::kKeyword, "MODEM"),   Spec(field::kKeyword, "K"),
          Spec(field::kKeyword, "ZIP"),     Spec(field::kLibrary, "1"),
          Spec(field::kLibrary, "12"),      Spec(field::kFileName, "ZIP"),
          Spec(field::kFileName, "MODEM"),  Spec(field::kFileName, "1"),
          Spec(field::kUserId, "[7000"),    Spec(field::kUserId, "UTILS"),
          Spec(field::kUserId, "70001,1"),  Spec(field::kViewAll, kAllText),
          Spec(field::kCountAtLeast, "300")};
}

TEST(TextFirstTest, CorpusAndSamples) {
  const auto files = CorpusAndSamples();
  ASSERT_GE(files.size(), 8u);
  for (const auto& [name, bytes] : files) {
    for (const SearchSpec& spec : Searches()) {
      for (const size_t buffer : {size_t{64}, size_t{100}, LineReader::kBufferBytes}) {
        ExpectSameSearch({bytes, spec, buffer}, name);
      }
    }
  }
}

TEST(TextFirstTest, GeneratedCatalogs) {
  for (const bool lf : {false, true}) {
    const std::string bytes = Generated(1200, lf ? 7 : 3, lf, 50);
    const std::string name = lf ? "LF, no ^Z" : "CR LF, ^Z";
    for (const SearchSpec& spec : Searches()) {
      for (const size_t buffer : {size_t{100}, size_t{4096}, LineReader::kBufferBytes}) {
        const Trace t = ExpectSameSearch({bytes, spec, buffer}, name);
        // A text found in few entries is found before lines are cut: most
        // lines are only counted, and far fewer ticks come than one every
        // 16 lines.
        if (buffer == 4096 && (spec.SearchText == "ZZZQQ" || spec.SearchText == "XYLOGRAPH")) {
          EXPECT_LT(t.ticks.size() * 16 * 4, static_cast<size_t>(t.end.lines))
              << name << " " << spec.SearchText;
        }
      }
    }
  }
}

TEST(TextFirstTest, RandomCatalogsWithEveryLineEndAndLongLines) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const size_t buffer = seed % 4 == 0 ? 4096 : 32 + seed % 70;
    const std::string bytes = MixedCatalog(seed, buffer);
    for (const SearchSpec& spec :
         {Spec(field::kKeyword, "XYLOGRAPH"), Spec(field::kKeyword, "ZZZQQ"),
          Spec(field::kKeyword, "MODEM"), Spec(field::kLibrary, "1"), Spec(field::kFileName, "ZIP"),
          Spec(field::kUserId, "[7000"), Spec(field::kUserId, "[x]")}) {
      ExpectSameSearch({bytes, spec, buffer}, "seed " + std::to_string(seed));
    }
  }
}

TEST(TextFirstTest, AReadFailingAtEveryOperation) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"generated", Generated(40, 11, false, 7)}, {"random", MixedCatalog(5, 40)}};
  for (const auto& [name, bytes] : files) {
    for (const size_t buffer : {size_t{64}, size_t{500}}) {
      for (const SearchSpec& spec :
           {Spec(field::kKeyword, "XYLOGRAPH"), Spec(field::kFileName, "ZIP")}) {
        // Every operation of the pass (opening, each read, closing) and one beyond.
        const int64_t operations = RunSearch({bytes, spec, buffer}, false).operations;
        ASSERT_GT(operations, 3) << name;
        for (int64_t failAt = 1; failAt <= operations + 1; ++failAt) {
          ExpectSameSearch({bytes, spec, buffer, failAt}, name);
        }
      }
    }
  }
}

TEST(TextFirstTest, ClosedAtATickPartWay) {
  // Esc during the scan closes the pass at a tick: the counters there and
  // the line it ended on are the reference's at the same line.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"generated", Generated(800, 13, false, 40)}, {"random", MixedCatalog(9, 64)}};
  for (const auto& [name, bytes] : files) {
    for (const size_t buffer : {size_t{100}, size_t{4096}}) {
      const SearchSpec spec = Spec(field::kKeyword, "XYLOGRAPH");
      const Trace whole = RunSearch({bytes, spec, buffer}, true);
      ASSERT_GE(whole.ticks.size(), 4u) << name;
      for (const size_t k :
           {size_t{1}, whole.ticks.size() / 3, whole.ticks.size() / 2, whole.ticks.size() - 1}) {
        PassSetup s{bytes, spec, buffer};
        s.closeAtLines = whole.ticks[k].lines;
        const Trace got = ExpectSameSearch(s, name);
        EXPECT_EQ(got.ticks.size(), k + 1) << name;
      }
    }
  }
}

struct BuildTrace {
  std::vector<PassProgress> ticks;
  PassProgress end;
  CursorStep last = CursorStep::kEnd;
  bool overflow = false;
  std::string records;  // the index records stored, header aside
  bool readFailed = false;
  int64_t operations = 0;
};

// An index build's pass with an entry limit of `limit`: counting in bulk
// beyond the limit, or the reference that reads and hands out every entry
// with a tick before each line.
BuildTrace RunBuild(std::string_view bytes, int16_t limit, size_t buffer, bool inBulk,
                    int64_t failAt = 0) {
  test::TempDir dir;
  dir.Write("T.CAT", bytes);
  Platform platform(dir.path());
  platform.faults.failAt = failAt;
  CatalogIndex index;
  EXPECT_TRUE(index.Reset(limit));
  IndexBuild build(index, limit);
  CursorOptions options;
  if (inBulk) {
    options = build.Options(64, true);
  } else {
    options.tickEvery = 1;
  }
  LineCursor cursor(platform, "T.CAT", DayNumber(92, 3, 15), std::move(options), buffer);
  BuildTrace trace;
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kTick || step == CursorStep::kEntry) {
    if (step == CursorStep::kTick) {
      trace.ticks.push_back(cursor.progress());
    } else {
      build.Add(cursor.entry());
    }
  }
  trace.end = cursor.progress();
  trace.last = step;
  trace.overflow = build.overflow();
  const int32_t stored = static_cast<int32_t>(std::min<int64_t>(trace.end.finished, limit));
  trace.records = std::string(index.Records(stored).substr(kIndexRecordBytes));
  trace.readFailed = cursor.ReadFailed();
  cursor.Close();
  trace.operations = platform.operationCount();
  return trace;
}

void ExpectSameBuild(std::string_view bytes, int16_t limit, size_t buffer, const std::string& what,
                     int64_t failAt = 0) {
  const BuildTrace want = RunBuild(bytes, limit, buffer, false, failAt);
  const BuildTrace got = RunBuild(bytes, limit, buffer, true, failAt);
  const std::string how = what + ", limit " + std::to_string(limit) + ", buffer " +
                          std::to_string(buffer) +
                          (failAt ? ", fault at " + std::to_string(failAt) : "");
  for (const PassProgress& tick : got.ticks) {
    const auto lines = static_cast<size_t>(tick.lines);
    if (lines >= want.ticks.size() || !Same(tick, want.ticks[lines])) {
      ADD_FAILURE() << how << ": tick " << Describe(tick) << " against "
                    << (lines < want.ticks.size() ? Describe(want.ticks[lines]) : "none");
      break;
    }
  }
  EXPECT_TRUE(Same(got.end, want.end))
      << how << ": " << Describe(got.end) << " against " << Describe(want.end);
  EXPECT_EQ(got.last, want.last) << how;
  EXPECT_EQ(got.overflow, want.overflow) << how;
  EXPECT_TRUE(got.records == want.records) << how;
  EXPECT_EQ(got.readFailed, want.readFailed) << how;
  EXPECT_EQ(got.operations, want.operations) << how;
}

TEST(TextFirstTest, IndexBuildCountsBeyondTheEntryLimitInBulk) {
  std::vector<std::pair<std::string, std::string>> files = CorpusAndSamples();
  files.emplace_back("generated, CR LF", Generated(1500, 17, false, 0));
  files.emplace_back("generated, LF", Generated(1500, 19, true, 0));
  for (unsigned seed = 1; seed <= 12; ++seed) {
    files.emplace_back("random " + std::to_string(seed), MixedCatalog(seed, 40 + seed));
  }
  for (const auto& [name, bytes] : files) {
    for (const int16_t limit : {int16_t{0}, int16_t{3}, int16_t{700}}) {
      for (const size_t buffer : {size_t{64}, size_t{4096}, LineReader::kBufferBytes}) {
        ExpectSameBuild(bytes, limit, buffer, name);
      }
    }
  }
  // A read failing part-way, at every operation.
  const std::string bytes = Generated(30, 23, false, 0);
  const int64_t operations = RunBuild(bytes, 5, 128, false).operations;
  for (int64_t failAt = 1; failAt <= operations + 1; ++failAt) {
    ExpectSameBuild(bytes, 5, 128, "generated", failAt);
  }
}

TEST(TextFirstTest, WhichSearchesLookInTheBytesFirst) {
  // Keyword and Library test lines as read; File Name and User ID only
  // when no place of the text can take in a decorated column; never a text
  // that ends in a blank (the lines are padded with blanks), nor View All
  // and the thresholds.
  const struct {
    int16_t field;
    std::string text;
    bool textOnly;
  } cases[] = {
      {field::kKeyword, "MODEM", true},       {field::kKeyword, "K", true},
      {field::kLibrary, "1", true},           {field::kFileName, "PKZ110.EXE", true},
      {field::kFileName, "ZIP", true},        {field::kFileName, "1.ZIP", false},
      {field::kFileName, "WKS", true},        {field::kFileName, "W", false},
      {field::kUserId, "[70000,1001]", true}, {field::kUserId, "70000,1001", false},
      {field::kUserId, "UTILS", false},       {field::kUserId, "TILS", false},
      {field::kUserId, "AVG", true},          {field::kUserId, ":", false},
      {field::kKeyword, "A ", false},         {field::kViewAll, kAllText, false},
      {field::kSizeAtLeast, "100", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextOnlyInLines(Spec(c.field, c.text), kBase), c.textOnly)
        << c.field << " \"" << c.text << "\"";
  }
  // A folded text (librix-query's -i) fits the decoration's labels in either
  // case: "Avg/Wk:" and "Wks:" hold AVG and WKS then.
  const struct {
    int16_t field;
    std::string text;
    bool textOnly;
  } folded[] = {
      {field::kUserId, "AVG", false},         {field::kFileName, "WKS", false},
      {field::kUserId, "LIB:", false},        {field::kUserId, "[70000,1001]", true},
      {field::kFileName, "PKZ110.EXE", true}, {field::kKeyword, "MODEM", true},
  };
  for (const auto& c : folded) {
    EXPECT_EQ(TextOnlyInLines(Spec(c.field, c.text), kBase, true), c.textOnly)
        << c.field << " \"" << c.text << "\", folded";
  }
}

}  // namespace
}  // namespace librix
