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

// What a pass gave. The traces are kept from input to input and cleared,
// not made again: their entries' strings keep their room, and a fresh chunk
// of the sanitizer's allocator for each is much of an input's cost.
struct Trace {
  std::vector<Shown> shown;  // the first `shownCount` are this input's
  size_t shownCount = 0;
  std::vector<PassProgress> ticks;  // the text-first pass: at every tick
  PassProgress end;
  CursorStep last = CursorStep::kEnd;
  FormatVerdict verdict = FormatVerdict::kCatalog;
  std::string lastLine;
  std::string records;  // an index build's records

  LIBRIX_FUZZ_CHECKER void Clear() {
    shownCount = 0;
    ticks.clear();
    end = PassProgress{};
    last = CursorStep::kEnd;
    verdict = FormatVerdict::kCatalog;
    lastLine.clear();
    records.clear();
  }
  // The next entry shown, in a kept one where there is one.
  LIBRIX_FUZZ_CHECKER Shown& Add() {
    if (shownCount == shown.size()) shown.emplace_back();
    return shown[shownCount++];
  }
};

// The progress of the reference at each of `lines` (ascending line counts).
struct Wanted {
  LIBRIX_FUZZ_CHECKER void Reset(const std::vector<int64_t>& l) {
    lines = &l;
    progress.clear();
    next = 0;
  }
  const std::vector<int64_t>* lines = nullptr;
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
LIBRIX_FUZZ_CHECKER void Search(Platform& platform, size_t buffer, const SearchSpec& spec,
                                bool textFirst, Wanted* wanted, Trace& t) {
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
  t.Clear();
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
    Shown& shown = t.Add();
    shown.number = e.number;
    shown.offset = e.offset;
    shown.length = e.length;
    shown.library.assign(e.record.libraryText);
    shown.date.assign(e.record.dateText);
    shown.weeks = e.record.weeksOld;
    shown.progress = cursor.progress();
    shown.slots.clear();
    for (size_t k = 0; k < kEntrySlots; ++k) {
      shown.slots += e.record.lines[k];
      shown.slotLengths[k] = e.record.lines[k].size();
    }
    testEach = t.shownCount % 3 != 0;
  }
  if (wanted != nullptr) wanted->At(cursor.progress());
  t.end = cursor.progress();
  t.last = step;
  t.verdict = cursor.verdict();
  t.lastLine.assign(cursor.lastLine());
}

// An index build of at most `limit` entries: counting in bulk beyond it, or
// the reference.
LIBRIX_FUZZ_CHECKER void Build(Platform& platform, size_t buffer, int16_t limit, bool inBulk,
                               Wanted* wanted, Trace& t) {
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
  t.Clear();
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
  t.records.assign(index.Records(stored).substr(kIndexRecordBytes));
}

LIBRIX_FUZZ_CHECKER void Compare(const Trace& got, const Trace& want,
                                 const std::vector<PassProgress>& wantedTicks) {
  Require(got.shownCount == want.shownCount, "the same entries shown");
  for (size_t k = 0; k < got.shownCount; ++k) {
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

LIBRIX_FUZZ_CHECKER void TickLines(const Trace& t, std::vector<int64_t>& lines) {
  lines.clear();
  for (const PassProgress& p : t.ticks) lines.push_back(p.lines);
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

  // The text-first pass, the reference, and the lines of the ticks.
  static Trace got;
  static Trace want;
  static std::vector<int64_t> lines;
  static Wanted wanted;
  if ((data[1] & 16) == 0) {
    Search(platform, buffer, spec, true, nullptr, got);
    TickLines(got, lines);
    wanted.Reset(lines);
    Search(platform, buffer, spec, false, &wanted, want);
    Compare(got, want, wanted.progress);
    return 0;
  }
  Build(platform, buffer, limit, true, nullptr, got);
  TickLines(got, lines);
  wanted.Reset(lines);
  Build(platform, buffer, limit, false, &wanted, want);
  Compare(got, want, wanted.progress);
  return 0;
}
