// The entries of one catalog, handed out one at a time in file order: every
// pass over a catalog (the sequential search, the index build, librix-query)
// pulls them from a cursor and paints its own progress from the cursor's
// counters.
//
// An entry runs from a header line (one that starts with "[") up to the
// next; its lines and columns are entry_layout.h's.
// Lines before the first header line are a preamble. The first header line
// must come within the first 51 lines and contain "Lib".
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "catalog/format_check.h"

namespace librix {

// What Next() gives.
enum class CursorStep {
  kEntry,    // a finished entry, in entry()
  kTick,     // between two lines: time to paint the progress and look at the keyboard
  kStopped,  // the file is not a catalog (verdict() says why); no entry follows
  kEnd,      // the catalog is exhausted
  kFailed,   // an entry's text could not be read (the index cursor: its failure())
};

// A finished entry as a pass hands it out.
struct FinishedEntry {
  // The 14 slots and the values of its header: library, date, weeks old.
  // Not yet decorated; the taker may write slots 1 and 2 (the decoration).
  CatalogRecord record;
  int64_t number = 0;  // 1 for the catalog's first entry; -1 when not counted
  int64_t offset = 0;  // byte offset of its header line
  int64_t length = 0;  // bytes of its lines, each with its line end
  // Its lines in full as the pass saw them (a line shorter than 3 characters
  // with 4 blanks after it), when CursorOptions::keepTextBytes asks for them.
  std::vector<std::string> text;
};

// What a pass has counted: the figures of its counters on rows 1 and 2, and
// of the index build's result screen.
struct PassProgress {
  int64_t lines = 0;        // lines delivered so far
  int64_t bytePos = 0;      // byte offset of the next line
  int64_t entryNumber = 0;  // header lines parsed so far (plus one at the end of the file)
  // The number of the entry that the line stored last belongs to (0 in the
  // preamble), -1 before any line was stored.
  int64_t storedEntry = -1;
  // The library text of the entry finished last, and how many entries have
  // been finished (a painter shows the text again when the count moves).
  std::array<char, 2> library{' ', ' '};
  int64_t finished = 0;
  // The line count and the stored entry as they stood at the latest line that
  // is a multiple of kCounterStride: what the counters show while the pass
  // runs, the figures being brought up to date only every so many lines.
  int64_t shownLines = 0;
  int64_t shownEntry = -1;
  static constexpr int64_t kCounterStride = 64;
};

// All slots, one bit a slot (bit k for slot k).
constexpr uint32_t kAllSlots = ((uint32_t{1} << (kEntrySlots + 1)) - 1) & ~uint32_t{1};

// What a taker can use, as the raw bytes of an entry tell it.
enum class RawNeed {
  kAll,   // any entry may be of use: every entry is read line by line
  kText,  // only an entry whose bytes hold RawFilter::text
  kNone,  // no entry at all: they are only counted
};

// Entries passed over before their lines are cut. An entry's bytes run from
// its header line up to the next header line. An entry the taker cannot use
// is counted, finished and not handed out, as a rejected one: the counters
// are those of a pass that reads every line.
struct RawFilter {
  // A text that every entry of use holds in its bytes: one whose test finds
  // it in a line as read, cut to 79 columns and padded with blanks, holds it
  // in its bytes, as long as the text does not end in a blank. Such a text
  // (not empty, no blank at its end) makes kText usable; another one makes
  // it read every entry.
  std::string text;
  // The text's letters were folded (FoldedText): an entry of use holds it
  // with its letters in either case.
  bool ignoreCase = false;
  // Asked as each entry begins (after its header line); unset: kAll. The
  // answer holds for that entry.
  std::function<RawNeed()> need;
};

struct ReaderRoom;

struct CursorOptions {
  // The slots the taker reads; the lines of the others are counted but not
  // stored, and skipped in bulk where they are whole in the buffer (unless
  // the text is kept, which takes every line).
  uint32_t slots = kAllSlots;
  // A kTick before every tickEvery-th line the pass reads itself (a power of
  // two; the lines it skips in bulk do not count); 0: no ticks.
  uint32_t tickEvery = 0;
  // Asked once the line of a slot in askSlots is stored (the slot is passed):
  // true when the entry is of no use to the taker. Its other lines are then
  // skipped and it is not handed out; its library is still counted as
  // finished. The answer may change between entries, never within one.
  uint32_t askSlots = 0;
  std::function<bool(const CatalogRecord&, int slot)> reject;
  // The entry's lines kept in full, up to this many bytes (0: none): the
  // text ends before the first line that would take it beyond them (the
  // slots still have that line and the rest).
  size_t keepTextBytes = 0;
  // Given the lines the text does not take (the first one that would take it
  // beyond keepTextBytes and every one after it), in order, with the offset
  // of their entry's header line; unset: those lines are left out. Called
  // for the entries being read, whether they are handed out or not.
  std::function<void(int64_t entryOffset, std::string_view line)> overflow;
  // Entries of no use, known from their bytes: the lines that hold none of
  // use are counted in bulk where they are held whole, with a tick after
  // each such stretch (when ticks are on).
  RawFilter raw;
  // Whether what the raw filter passes over is counted: lines, entries, the
  // library finished last. A taker that reads none of these nor the entries'
  // numbers (which are then -1) leaves it off, so that each stretch is read
  // once, to find the text; the offsets and lengths stay exact.
  bool countPassed = true;
  // The memory the pass reads with, lent by a taker that passes over file
  // after file; null: the pass makes its own.
  ReaderRoom* room = nullptr;
};

// The pull interface every way of producing a catalog's entries shares: the
// line-by-line pass below, and any faster one that finds the same entries
// with the same counters.
class EntryCursor {
 public:
  virtual ~EntryCursor() = default;

  // Runs the pass on to the next entry, tick, stop or end.
  virtual CursorStep Next() = 0;
  // Ends the pass early: the file is closed (the destructor does it too).
  virtual void Close() = 0;

  // The entry of the last kEntry; changed by the next Next().
  FinishedEntry& entry() { return entry_; }
  const PassProgress& progress() const { return progress_; }
  // Why the file is not a catalog, once Next() said kStopped.
  FormatVerdict verdict() const { return verdict_; }
  // The line the pass ended on (empty at the end of the file), for the
  // format notice.
  const std::string& lastLine() const { return lastLine_; }
  // Whether the file ended because a read failed rather than at its end.
  virtual bool ReadFailed() const = 0;

 protected:
  FinishedEntry entry_;
  PassProgress progress_;
  FormatVerdict verdict_ = FormatVerdict::kCatalog;
  std::string lastLine_;
};

}  // namespace librix
