// The text-first passes against the line-by-line pass over any bytes: a
// sequential text search (Keyword, File Name, User ID or Library, with the
// show-next mode after every third entry shown) and an index build with a
// small entry limit. Every entry shown and the counters there, the counters
// at every tick of the text-first pass, the end, the verdict and the line
// the pass ended on must be the reference's.
//
// The input: a byte choosing the buffer, the search field and the entry
// limit; a byte giving the search text's length (1 to 16, its low four bits)
// and whether the build is compared instead of the search (bit 4); the
// text; then the file. One comparison an input keeps the executions many.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/index.h"
#include "catalog/line_cursor.h"
#include "catalog/matching.h"
#include "check.h"
#include "scratch.h"

namespace {

using namespace librix;
using librix::fuzz::Require;

constexpr std::array<size_t, 8> kBuffers = {4, 7, 64, 65, 129, 4096, 8191, 65536};
constexpr std::array<int16_t, 4> kFields = {field::kKeyword, field::kFileName, field::kUserId,
                                            field::kLibrary};
constexpr const char* kName = "T.CAT";
constexpr std::string_view kBase = "UTILS";

LIBRIX_FUZZ_CHECKER bool Same(const PassProgress& a, const PassProgress& b) {
  return a.lines == b.lines && a.bytePos == b.bytePos && a.entryNumber == b.entryNumber &&
         a.storedEntry == b.storedEntry && a.library == b.library && a.finished == b.finished &&
         a.shownLines == b.shownLines && a.shownEntry == b.shownEntry;
}

struct Shown {
  int64_t number = 0, offset = 0, length = 0;
  // The 14 slots one after the other, and each one's length: one string to
  // copy an entry rather than 14.
  std::string slots;
  std::array<size_t, kEntrySlots> slotLengths{};
  std::string library, date;
  int16_t weeks = 0;
  PassProgress progress;
};

LIBRIX_FUZZ_CHECKER bool Same(const Shown& a, const Shown& b) {
  return a.number == b.number && a.offset == b.offset && a.length == b.length &&
         a.slotLengths == b.slotLengths && a.slots == b.slots && a.library == b.library &&
         a.date == b.date && a.weeks == b.weeks && Same(a.progress, b.progress);
}

struct Trace {
  std::vector<Shown> shown;
  std::vector<PassProgress> ticks;  // the text-first pass: at every tick
  PassProgress end;
  CursorStep last = CursorStep::kEnd;
  FormatVerdict verdict = FormatVerdict::kCatalog;
  std::string lastLine;
  std::string records;  // an index build's records
};

// The progress of the reference at each of `lines` (ascending line counts).
struct Wanted {
  explicit Wanted(const std::vector<int64_t>& l) : lines(&l) {}
  const std::vector<int64_t>* lines;
  std::vector<PassProgress> progress;
  size_t next = 0;
  LIBRIX_FUZZ_CHECKER void At(const PassProgress& p) {
    while (next < lines->size() && (*lines)[next] == p.lines) {
      progress.push_back(p);
      ++next;
    }
  }
};

// One search: text first with the search's own options, or the reference
// that hands out every entry with a tick before every line. The loop around
// the passes is the target's, not librix's: out of the coverage.
LIBRIX_FUZZ_CHECKER Trace Search(Platform& platform, size_t buffer, const SearchSpec& spec,
                                 bool textFirst, Wanted* wanted) {
  bool testEach = true;
  CursorOptions options;
  if (textFirst) {
    options = SequentialPassOptions(
        spec, kBase, [&testEach] { return testEach; }, true);
    options.tickEvery = 16;
  } else {
    options.tickEvery = 1;
  }
  LineCursor cursor(platform, kName, DayNumber(92, 3, 15), std::move(options), buffer);
  Trace t;
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kTick || step == CursorStep::kEntry) {
    if (step == CursorStep::kTick) {
      if (textFirst) t.ticks.push_back(cursor.progress());
      if (wanted != nullptr) wanted->At(cursor.progress());
      continue;
    }
    FinishedEntry& e = cursor.entry();
    ComputeAverage(e.record);
    DecorateEntry(kBase, e.record);
    if (testEach && !EntryMatches(spec, e.record)) continue;
    Shown& shown = t.shown.emplace_back(Shown{e.number,
                                              e.offset,
                                              e.length,
                                              {},
                                              {},
                                              e.record.libraryText,
                                              e.record.dateText,
                                              e.record.weeksOld,
                                              cursor.progress()});
    shown.slots.reserve(kEntrySlots * kSlotWidth);
    for (size_t k = 0; k < kEntrySlots; ++k) {
      shown.slots += e.record.lines[k];
      shown.slotLengths[k] = e.record.lines[k].size();
    }
    testEach = t.shown.size() % 3 != 0;
  }
  if (wanted != nullptr) wanted->At(cursor.progress());
  t.end = cursor.progress();
  t.last = step;
  t.verdict = cursor.verdict();
  t.lastLine = cursor.lastLine();
  return t;
}

// An index build of at most `limit` entries: counting in bulk beyond it, or
// the reference.
LIBRIX_FUZZ_CHECKER Trace Build(Platform& platform, size_t buffer, int16_t limit, bool inBulk,
                                Wanted* wanted) {
  // One index for every build: its room is mapped once (a fresh one maps
  // megabytes and costs more than the passes).
  static CatalogIndex index;
  Require(index.Reset(limit), "an index of a few entries");
  IndexBuild build(index, limit);
  CursorOptions options;
  if (inBulk) {
    options = build.Options(64, true);
  } else {
    options.tickEvery = 1;
  }
  LineCursor cursor(platform, kName, DayNumber(92, 3, 15), std::move(options), buffer);
  Trace t;
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kTick || step == CursorStep::kEntry) {
    if (step == CursorStep::kEntry) {
      build.Add(cursor.entry());
      continue;
    }
    if (inBulk) t.ticks.push_back(cursor.progress());
    if (wanted != nullptr) wanted->At(cursor.progress());
  }
  if (wanted != nullptr) wanted->At(cursor.progress());
  t.end = cursor.progress();
  t.last = step;
  const auto stored = static_cast<int32_t>(std::min<int64_t>(t.end.finished, limit));
  t.records = std::string(index.Records(stored).substr(kIndexRecordBytes));
  return t;
}

LIBRIX_FUZZ_CHECKER void Compare(const Trace& got, const Trace& want,
                                 const std::vector<PassProgress>& wantedTicks) {
  Require(got.shown.size() == want.shown.size(), "the same entries shown");
  for (size_t k = 0; k < got.shown.size(); ++k) {
    Require(Same(got.shown[k], want.shown[k]), "each entry shown as the reference shows it");
  }
  Require(wantedTicks.size() == got.ticks.size(), "every tick at a line the reference reaches");
  for (size_t k = 0; k < got.ticks.size(); ++k) {
    Require(Same(got.ticks[k], wantedTicks[k]), "the counters at a tick are the reference's");
  }
  Require(Same(got.end, want.end), "the counters at the end are the reference's");
  Require(got.last == want.last, "the pass ends the same way");
  Require(got.verdict == want.verdict, "the same verdict on the file");
  Require(got.lastLine == want.lastLine, "the same last line");
  Require(got.records == want.records, "the same index records");
}

LIBRIX_FUZZ_CHECKER std::vector<int64_t> TickLines(const Trace& t) {
  std::vector<int64_t> lines;
  for (const PassProgress& p : t.ticks) lines.push_back(p.lines);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t length = 1 + (data[1] & 15);
  if (size < 2 + length) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 2), length);
  const std::string_view file(reinterpret_cast<const char*>(data + 2 + length), size - 2 - length);
  const size_t buffer = std::max(kBuffers[data[0] & 7], file.size() / 32);
  const SearchSpec spec{kFields[(data[0] >> 3) & 3], text};
  const auto limit = static_cast<int16_t>(data[0] >> 5);

  fuzz::Scratch& scratch = fuzz::Scratch::Get();
  scratch.Put(kName, file);
  Platform& platform = scratch.platform();

  if ((data[1] & 16) == 0) {
    const Trace got = Search(platform, buffer, spec, true, nullptr);
    const std::vector<int64_t> lines = TickLines(got);
    Wanted wanted(lines);
    const Trace want = Search(platform, buffer, spec, false, &wanted);
    Compare(got, want, wanted.progress);
    return 0;
  }
  const Trace built = Build(platform, buffer, limit, true, nullptr);
  const std::vector<int64_t> buildLines = TickLines(built);
  Wanted wantedBuild(buildLines);
  const Trace reference = Build(platform, buffer, limit, false, &wantedBuild);
  Compare(built, reference, wantedBuild.progress);
  return 0;
}
