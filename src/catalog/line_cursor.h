// The line-by-line pass: every line of the catalog through the line reader,
// counted, tested for the format and stored into the slots of its entry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/entry_cursor.h"
#include "catalog/line_reader.h"
#include "catalog/text_finder.h"
#include "catalog/whole_lines.h"
#include "platform/platform.h"

namespace librix {

class LineCursor final : public EntryCursor {
 public:
  // A pass over `fileName` in `platform`'s directory; ages are measured to
  // `referenceDay`, the catalog's day number. The file opens at the first
  // Next(); `bufferBytes` is the reader's buffer (tests use small ones).
  LineCursor(Platform& platform, std::string fileName, int32_t referenceDay,
             CursorOptions options = {}, size_t bufferBytes = LineReader::kBufferBytes);
  LineCursor(const LineCursor&) = delete;
  LineCursor& operator=(const LineCursor&) = delete;

  // Closes the pass and makes the cursor a new one over `fileName`, as the
  // constructor would, keeping the room it holds: the reader's buffer (of
  // the same size), the slots and the strings of the entry's text. A taker
  // that passes over file after file makes its room once.
  void Reopen(std::string fileName, int32_t referenceDay, CursorOptions options = {},
              size_t bufferBytes = LineReader::kBufferBytes);

  CursorStep Next() override;
  void Close() override;
  bool ReadFailed() const override { return reader_.ReadFailed(); }

 private:
  // Where the next Next() goes on.
  enum class Resume { kRead, kAfterEntry, kDone };
  static constexpr int kNextEntry = kEntrySlots + 1;  // skip up to the next header

  // The pass's settings and its state before the first Next(), for the
  // constructor and Reopen.
  void Start(std::string fileName, int32_t referenceDay, CursorOptions options);

  // Counts the line (`lineEndBytes` from the reader); a line shorter than 3
  // characters gets 4 blanks appended.
  void CountLine(std::string_view text, int lineEndBytes);
  bool IsHeader() const { return !line_.empty() && line_[0] == '['; }
  // The format test on the preamble, then the line into the next slot.
  void StoreLine();
  // After StoreLine of slot `k`, for a slot in actions_ or while lines are
  // being skipped: the text kept, the taker asked, the lines it does not need
  // skipped.
  void AfterStore(int k);
  // The lines the reader holds whole, up to the next header or to slot
  // skipUntilSlot_, counted as CountLine and StoreLine count them, but not
  // stored.
  void SkipLines();
  // Right after the header line of an entry: passes over the held bytes up
  // to the last header line before the first place of the filter's text
  // (kText) or before the end of the bytes held (kNone), if the entry and
  // the ones after it end there; their lines counted, the entries finished,
  // the counters left as reading the lines would leave them. The entry in
  // progress is then the last one begun in the stretch, turned down. False
  // when there is nothing to pass over: the entry is read line by line.
  bool PassOverHeld(RawNeed need);
  // PassOverHeld's steps. Where the stretch ends in the held bytes: the
  // last header line before the filter's first place (or before their end);
  // 0 when there is nothing to pass over.
  size_t HeldStretchEnd(RawNeed need) const;
  // The counters after the stretch held[0, stop) of `counted` lines.
  void CountStretch(std::string_view held, size_t stop, const WholeLines& counted);
  // For a stretch with `headers` header lines (1 or more) that begins at
  // file offset `start`: the entry finished last (its library) and the one
  // now in progress (its header line, offset, bytes and slot).
  void FinishStretchEntries(std::string_view held, size_t stop, int64_t start, int64_t headers);
  // The stretch's last line as CountLine leaves it.
  void TakeStretchLastLine(std::string_view held, size_t stop);
  // The end-of-entry step at a header (and once more at the end of the
  // file): counts the entry, tests the first header, takes the library and,
  // for an entry that is handed out, the date and the age. True when the
  // entry is handed out.
  bool FinishEntry();
  void ParseLibrary();
  void ParseDate();
  // The resets before the header line's entry: its offset, its bytes, the
  // slots, the text.
  void BeginEntry();
  // Empties the entry's text; its lines' strings are kept for the next
  // entry's (spareText_).
  void ForgetText();
  // The 14 slots to blanks (those that a line or the decoration can have
  // written since the last time).
  void ClearSlots();
  CursorStep AtEndOfFile();
  CursorStep Stopped();

  LineReader reader_;
  std::string fileName_;
  int32_t referenceDay_ = 0;
  uint32_t storedSlots_ = 0;
  uint64_t tickEvery_ = 0;  // lines read between ticks; never with no ticks
  uint32_t askSlots_ = 0;
  // The slots after whose line AfterStore has something to do: the slots
  // asked about, those followed by a slot not stored, and all of them when
  // the text is kept.
  uint32_t actions_ = 0;
  std::function<bool(const CatalogRecord&, int)> reject_;
  size_t keepTextBytes_ = 0;
  std::function<void(int64_t, std::string_view)> overflow_;
  // For each slot, the next wanted one at or after it (kNextEntry: none).
  std::array<uint8_t, kEntrySlots + 2> nextWanted_{};
  std::function<RawNeed()> rawNeed_;
  std::optional<TextFinder> finder_;  // the raw filter's text, when it can be used
  bool countPassed_ = true;

  Resume resume_ = Resume::kRead;
  CursorStep doneStep_ = CursorStep::kEnd;
  uint64_t untilTick_ = 0;  // lines the loop reads itself before the next tick, then 0

  int32_t lastLineBytes_ = 0;  // what the latest line counts in bytePos
  int slot_ = 1;               // the slot the next line goes to, 1 to 14
  int64_t entryBytes_ = 0;     // bytes of the current entry's lines
  int64_t entryStart_ = 0;     // byte offset of the current entry's header line
  bool firstHeaderPending_ = true;
  bool skipEntry_ = false;  // the header just parsed was the first: no entry before it
  bool badFormat_ = false;  // not a catalog
  bool stop_ = false;
  bool rejected_ = false;  // the taker has no use for the current entry
  int skipUntilSlot_ = 0;  // lines are skipped until the next one would go here
  size_t textBytes_ = 0;
  bool textFull_ = false;  // a line did not fit: the text takes no more
  // Strings of earlier entries' text lines, whose room a kept line reuses:
  // no allocation per line once the pass has held as many.
  std::vector<std::string> spareText_;

  // The line being handled, as CountLine left it; valid until the next read.
  std::string_view line_;
  std::array<char, 8> padded_{};      // a short line with its 4 blanks
  size_t headerLength_ = kSlotWidth;  // slot 1's line length, at most 79
  int slotsTouched_ = kEntrySlots;    // the highest slot stored since ClearSlots
};

// All 14 slots of a record to blanks, keeping their length.
void ClearSlots(CatalogRecord& record);

}  // namespace librix
