#include "catalog/line_cursor.h"

#include <string.h>  // memrchr

#include <algorithm>
#include <cstring>
#include <utility>

#include "catalog/dates.h"
#include "catalog/line_ends.h"
#include "catalog/numbers.h"
#include "catalog/slot_bytes.h"

namespace librix {
namespace {

using layout::kLibraryColumn;

// The library's column to the end of the header line; the blanks that pad the slot
// beyond the line's own length change nothing in ReadNumber, so they are left out.
std::string_view LibraryColumns(std::string_view header, size_t length) {
  if (length < kLibraryColumn) return {};
  return header.substr(kLibraryColumn - 1, length - (kLibraryColumn - 1));
}

// The library of a header line as its slot holds it (`columns`: the
// library's column to the end of the line): the low 16 bits of the number there, and the
// last two characters of that number in 4 columns.
void LibraryOf(std::string_view columns, int16_t& number, std::array<char, 2>& text) {
  number = static_cast<int16_t>(static_cast<uint16_t>(ReadNumber(columns)));
  // Its last two digits, or its one digit behind the sign's column.
  const int32_t n = number;
  const uint32_t magnitude = static_cast<uint32_t>(n < 0 ? -n : n);
  text = {magnitude >= 10 ? static_cast<char>('0' + magnitude / 10 % 10) : (n < 0 ? '-' : ' '),
          static_cast<char>('0' + magnitude % 10)};
}

// The line that starts at bytes[at], without its line end.
std::string_view LineAt(std::string_view bytes, size_t at) {
  return bytes.substr(at, line_ends::NextLine(bytes, at).end - at);
}

// The last place in bytes[1, limit) where a header line starts (a "[" right
// after a CR or an LF); 0 when there is none.
size_t LastHeaderStart(std::string_view bytes, size_t limit) {
  const char* data = bytes.data();
  for (size_t end = limit; end > 1;) {
    const void* found = ::memrchr(data + 1, '[', end - 1);
    if (found == nullptr) return 0;
    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - data);
    if (data[at - 1] == '\r' || data[at - 1] == '\n') return at;
    end = at;
  }
  return 0;
}

}  // namespace

LineCursor::LineCursor(Platform& platform, std::string fileName, int32_t referenceDay,
                       CursorOptions options, size_t bufferBytes)
    : reader_(platform, bufferBytes) {
  Start(std::move(fileName), referenceDay, std::move(options));
}

void LineCursor::Reopen(std::string fileName, int32_t referenceDay, CursorOptions options,
                        size_t bufferBytes) {
  reader_.Reopen(bufferBytes);
  // What the last pass and its taker left in the entry: a taker may have
  // written any slot, and the text's strings are kept for the new pass.
  if (!entry_.text.empty()) ForgetText();
  CatalogRecord& record = entry_.record;
  for (std::string& slot : record.lines) slot.assign(kSlotWidth, ' ');
  record.libraryNumber = 0;
  record.libraryText.assign(2, ' ');
  record.dateText.assign(9, ' ');
  record.weeksOld = 0;
  record.avgPerWeek = 0;
  entry_.number = entry_.offset = entry_.length = 0;
  progress_ = PassProgress{};
  verdict_ = FormatVerdict::kCatalog;
  lastLine_.clear();
  Start(std::move(fileName), referenceDay, std::move(options));
}

void LineCursor::Start(std::string fileName, int32_t referenceDay, CursorOptions options) {
  fileName_ = std::move(fileName);
  referenceDay_ = referenceDay;
  storedSlots_ = options.slots & kAllSlots;
  tickEvery_ = options.tickEvery == 0 ? UINT64_MAX : options.tickEvery;
  askSlots_ = options.reject ? options.askSlots & kAllSlots : 0;
  reject_ = std::move(options.reject);
  keepTextBytes_ = options.keepTextBytes;
  overflow_ = std::move(options.overflow);
  rawNeed_ = std::move(options.raw.need);
  countPassed_ = options.countPassed;
  reader_.BorrowRoom(options.room);
  // The first tick comes before the first line.
  untilTick_ = options.tickEvery == 0 ? UINT64_MAX : 0;
  finder_.reset();
  const std::string& text = options.raw.text;
  if (rawNeed_ && !text.empty() && text.back() != ' ') {
    if (options.raw.ignoreCase) {
      finder_.emplace(TextFinder::IgnoringCase(text));
    } else {
      finder_.emplace(text);
    }
  }
  int next = kNextEntry;
  for (int k = kEntrySlots; k >= 1; --k) {
    if ((storedSlots_ >> k) & 1u) next = k;
    nextWanted_[static_cast<size_t>(k)] = static_cast<uint8_t>(next);
  }
  nextWanted_[kEntrySlots + 1] = kNextEntry;
  actions_ = askSlots_ | (keepTextBytes_ != 0 ? kAllSlots : 0) |
             (rawNeed_ ? 1u << layout::kHeaderLine : 0);
  for (int k = 1; k <= kEntrySlots; ++k) {
    const int after = k < kEntrySlots ? k + 1 : kEntrySlots;
    if (((storedSlots_ >> after) & 1u) == 0) actions_ |= 1u << k;
  }
  resume_ = Resume::kRead;
  doneStep_ = CursorStep::kEnd;
  lastLineBytes_ = 0;
  slot_ = 1;
  entryBytes_ = 0;
  entryStart_ = 0;
  firstHeaderPending_ = true;
  skipEntry_ = false;
  badFormat_ = false;
  stop_ = false;
  rejected_ = false;
  skipUntilSlot_ = 0;
  textBytes_ = 0;
  textFull_ = false;
  line_ = {};
  slotsTouched_ = kEntrySlots;
  ClearSlots();
}

// CountLine and StoreLine run for every line of a pass: they are kept here,
// inline in the loop of Next().

inline void LineCursor::CountLine(std::string_view text, int lineEndBytes) {
  PassProgress& p = progress_;
  ++p.lines;
  if ((p.lines & (PassProgress::kCounterStride - 1)) == 0) {
    p.shownLines = p.lines;
    p.shownEntry = p.storedEntry;
  }
  lastLineBytes_ = static_cast<int32_t>(text.size()) + lineEndBytes;
  p.bytePos += lastLineBytes_;
  if (text.size() < 3) {
    std::copy(text.begin(), text.end(), padded_.begin());
    std::fill_n(padded_.begin() + static_cast<ptrdiff_t>(text.size()), 4, ' ');
    text = std::string_view(padded_.data(), text.size() + 4);
  }
  line_ = text;
}

inline void LineCursor::StoreLine() {
  if (badFormat_) {
    stop_ = true;
    return;
  }
  if (progress_.entryNumber < 1 && progress_.lines > 50) {
    badFormat_ = true;
    stop_ = true;
    return;
  }
  entryBytes_ += lastLineBytes_;
  progress_.storedEntry = progress_.entryNumber;
  // The counters move first and the bytes last: a byte store could alter
  // any field for all the compiler knows, so it would reload them.
  const int k = slot_;
  const std::string_view text = line_;
  const size_t n = std::min<size_t>(text.size(), kSlotWidth);
  if (k == layout::kHeaderLine) headerLength_ = n;
  if (k > slotsTouched_) slotsTouched_ = k;
  slot_ = k < kEntrySlots ? k + 1 : kEntrySlots;
  if (((storedSlots_ >> k) & 1u) == 0) return;
  // Slot texts keep their length, so storing a line allocates nothing.
  // Slots 1 to 13 are blank here (ClearSlots ends every entry); only slot 14
  // takes line after line. The compiler's inline string instructions for a
  // bounded variable size cost more than these copies.
  char* target = entry_.record.Slot(k).data();
  if (k == kEntrySlots) slot_bytes::Blank(target, kSlotWidth);
  slot_bytes::Copy(target, text.data(), n);
}

[[gnu::always_inline]] inline void LineCursor::SkipLines() {
  // After a header, StoreLine's bookkeeping of slot 1 has nothing to do.
  std::string_view text;
  while (slot_ < skipUntilSlot_ && reader_.TakeBufferedLineUnless('[', text)) {
    CountLine(text, reader_.LineEndBytes());
    entryBytes_ += lastLineBytes_;
    slot_ = slot_ < kEntrySlots ? slot_ + 1 : kEntrySlots;
  }
  if (slot_ >= skipUntilSlot_) skipUntilSlot_ = 0;
}

[[gnu::always_inline]] inline void LineCursor::AfterStore(int k) {
  // The text is the entry's first lines: it ends before the first line that
  // does not fit, so that no line is missing between two that are kept.
  if (keepTextBytes_ != 0 && (!textFull_ || overflow_)) {
    if (textFull_) {
      overflow_(entryStart_, line_);
    } else if (textBytes_ + line_.size() <= keepTextBytes_) {
      if (spareText_.empty()) {
        entry_.text.emplace_back(line_);
      } else {
        entry_.text.push_back(std::move(spareText_.back()));
        spareText_.pop_back();
        entry_.text.back().assign(line_);
      }
      textBytes_ += line_.size();
    } else {
      textFull_ = true;
      if (overflow_) overflow_(entryStart_, line_);
    }
  }
  // The preamble is never skipped: its lines are counted for the format test.
  if (progress_.entryNumber < 1) return;
  if (k == layout::kHeaderLine && rawNeed_) {
    RawNeed need = rawNeed_();
    if (need == RawNeed::kText && !finder_) need = RawNeed::kAll;
    if (need == RawNeed::kNone) {
      rejected_ = true;
      skipUntilSlot_ = kNextEntry;
    }
    if (need != RawNeed::kAll && PassOverHeld(need)) return;
  }
  if (!rejected_ && ((askSlots_ >> k) & 1u) != 0 && reject_(entry_.record, k)) {
    rejected_ = true;
    skipUntilSlot_ = kNextEntry;
  } else if (!rejected_ && keepTextBytes_ == 0 && ((storedSlots_ >> slot_) & 1u) == 0) {
    // (A kept text takes every line: the slots not stored are only not copied.)
    skipUntilSlot_ = nextWanted_[static_cast<size_t>(slot_)];
  }
  if (skipUntilSlot_ != 0) SkipLines();
}

void LineCursor::ParseLibrary() {
  PassProgress& p = progress_;
  ++p.entryNumber;
  if (firstHeaderPending_) {
    if (line_.find("Lib") != std::string_view::npos) {
      firstHeaderPending_ = false;
    } else {
      badFormat_ = true;
    }
    skipEntry_ = true;
    return;
  }
  CatalogRecord& record = entry_.record;
  LibraryOf(LibraryColumns(record.Slot(layout::kHeaderLine), headerLength_), record.libraryNumber,
            p.library);
  slot_bytes::Assign(record.libraryText, std::string_view(p.library.data(), 2));
  ++p.finished;
}

size_t LineCursor::HeldStretchEnd(RawNeed need) const {
  const std::string_view held = reader_.Buffered();
  // Header lines that can end the stretch start at held[1] to held[limit - 1].
  size_t limit = held.size();
  if (need == RawNeed::kText) {
    if (finder_->Find(line_) != TextFinder::npos) return 0;
    // The entry of the first place begins at the last header line at or
    // before it; every entry before that one holds the text nowhere (it
    // holds no line end, so no place runs from one entry into the next).
    const size_t first = finder_->Find(held);
    if (first != TextFinder::npos) limit = first + 1;
  }
  return LastHeaderStart(held, limit);
}

void LineCursor::CountStretch(std::string_view held, size_t stop, const WholeLines& counted) {
  PassProgress& p = progress_;
  const int64_t linesBefore = p.lines;
  const int64_t lines = linesBefore + counted.lines;
  const int64_t headers = counted.headers;
  // The counters of rows 1 and 2 as the latest multiple of the stride left
  // them: that line's count, and the entry of the line stored before it.
  // That line is one of the stretch's last 64: the header lines among those
  // are found by walking back over them.
  const int64_t shown = lines / PassProgress::kCounterStride * PassProgress::kCounterStride;
  if (shown > linesBefore) {
    int64_t later = 0;  // header lines from line `shown` on
    size_t at = stop;
    for (int64_t line = lines; line >= shown; --line) {
      // Back over the line end of the line before `at`, then its text.
      at -= held[at - 1] == '\n' && at >= 2 && held[at - 2] == '\r' ? 2 : 1;
      while (at > 0 && held[at - 1] != '\r' && held[at - 1] != '\n') --at;
      later += held[at] == '[';
    }
    p.shownLines = shown;
    p.shownEntry = p.entryNumber + headers - later;
  }
  p.lines = lines;
  p.bytePos += static_cast<int64_t>(stop);
  p.entryNumber += headers;
  p.storedEntry = p.entryNumber;
}

void LineCursor::FinishStretchEntries(std::string_view held, size_t stop, int64_t start,
                                      int64_t headers) {
  PassProgress& p = progress_;
  // The header lines that matter: the last one of the stretch (the entry
  // in progress after it) and the one before it (the entry finished last).
  const auto headerBefore = [&](size_t at) -> std::optional<size_t> {
    const size_t found = LastHeaderStart(held, at);
    if (found != 0) return found;
    if (at > 0 && held[0] == '[') return 0;
    return std::nullopt;
  };
  const size_t last = *headerBefore(stop);
  const std::optional<size_t> previous = headers >= 2 ? headerBefore(last) : std::nullopt;
  const bool keepsHeader = ((storedSlots_ >> 1) & 1u) != 0;

  // The entry finished last: the one begun by the stretch's last header
  // line but one, or the entry in progress before it.
  std::array<char, 2> library{};
  int16_t number = 0;
  if (previous) {
    std::string_view header = LineAt(held, *previous);
    header = header.substr(0, keepsHeader ? kSlotWidth : 0);
    LibraryOf(LibraryColumns(header, header.size()), number, library);
  } else {
    LibraryOf(LibraryColumns(entry_.record.Slot(layout::kHeaderLine), headerLength_), number,
              library);
  }
  p.library = library;
  p.finished += headers;

  // The entry in progress now: the one the last header line begins, whose
  // lines run to the stretch's end.
  const std::string_view header = LineAt(held, last);
  const int64_t ownLines = CountWholeLines(held.substr(last, stop - last)).lines;
  ClearSlots();
  const size_t n = std::min<size_t>(header.size(), kSlotWidth);
  if (keepsHeader) std::memcpy(entry_.record.Slot(layout::kHeaderLine).data(), header.data(), n);
  headerLength_ = header.size() < 3 ? header.size() + 4 : n;
  slotsTouched_ = 1;
  entryStart_ = start + static_cast<int64_t>(last);
  entryBytes_ = static_cast<int64_t>(stop - last);
  slot_ = static_cast<int>(std::min<int64_t>(ownLines + 1, kEntrySlots));
  if (!entry_.text.empty()) ForgetText();
  textBytes_ = 0;
}

void LineCursor::TakeStretchLastLine(std::string_view held, size_t stop) {
  // The stretch's last line, as CountLine leaves it: what Close() keeps.
  size_t end = stop - 1;
  const int endBytes = held[end] == '\n' && end > 0 && held[end - 1] == '\r' ? 2 : 1;
  end = stop - static_cast<size_t>(endBytes);
  size_t begin = end;
  while (begin > 0 && held[begin - 1] != '\r' && held[begin - 1] != '\n') --begin;
  std::string_view text = held.substr(begin, end - begin);
  lastLineBytes_ = static_cast<int32_t>(text.size()) + endBytes;
  if (text.size() < 3) {
    std::copy(text.begin(), text.end(), padded_.begin());
    std::fill_n(padded_.begin() + static_cast<ptrdiff_t>(text.size()), 4, ' ');
    text = std::string_view(padded_.data(), text.size() + 4);
  }
  line_ = text;
}

bool LineCursor::PassOverHeld(RawNeed need) {
  const size_t stop = HeldStretchEnd(need);
  if (stop == 0) return false;

  // The stretch held[0, stop): whole lines, each ended inside it, the last
  // one by the CR or LF before the "[" at held[stop]. None is as long as the
  // buffer, which holds the stretch and the "[".
  const std::string_view held = reader_.Buffered();
  if (countPassed_) {
    const WholeLines counted = CountWholeLines(held.substr(0, stop));
    const int64_t start = progress_.bytePos;  // the file offset of held[0]
    CountStretch(held, stop, counted);
    if (counted.headers >= 1) {
      FinishStretchEntries(held, stop, start, counted.headers);
    } else {
      entryBytes_ += static_cast<int64_t>(stop);
      slot_ = static_cast<int>(std::min<int64_t>(slot_ + counted.lines, kEntrySlots));
    }
  } else {
    // The entry in hand, turned down, is finished at the header line at
    // held[stop] whichever entry of the stretch it has become; the next one
    // begins there, its offset taken from the byte count.
    progress_.bytePos += static_cast<int64_t>(stop);
  }
  rejected_ = true;
  skipUntilSlot_ = kNextEntry;
  TakeStretchLastLine(held, stop);
  reader_.SkipBuffered(stop);
  // The owner sees the counters move (and the keyboard) before the next line.
  if (tickEvery_ != UINT64_MAX) untilTick_ = 0;
  return true;
}

void LineCursor::ParseDate() {
  CatalogRecord& record = entry_.record;
  slot_bytes::Assign(record.dateText, layout::kDate.Of(record.Slot(layout::kFileLine)));
  record.weeksOld = EntryWeeks(record.dateText, referenceDay_);
}

[[gnu::always_inline]] inline bool LineCursor::FinishEntry() {
  ParseLibrary();
  if (skipEntry_) {
    skipEntry_ = false;
    return false;
  }
  // An entry the taker turned down needs neither its date nor its age.
  if (rejected_) return false;
  ParseDate();
  entry_.number = countPassed_ ? progress_.entryNumber - 1 : -1;
  entry_.offset = entryStart_;
  entry_.length = entryBytes_;
  return true;
}

void LineCursor::ForgetText() {
  for (std::string& line : entry_.text) spareText_.push_back(std::move(line));
  entry_.text.clear();
}

[[gnu::always_inline]] inline void LineCursor::BeginEntry() {
  entryStart_ = progress_.bytePos - lastLineBytes_;
  entryBytes_ = 0;
  ClearSlots();
  slot_ = 1;
  skipUntilSlot_ = 0;
  rejected_ = false;
  if (!entry_.text.empty()) ForgetText();
  textBytes_ = 0;
  textFull_ = false;
}

void ClearSlots(CatalogRecord& record) {
  for (std::string& text : record.lines) slot_bytes::Blank(text.data(), kSlotWidth);
}

inline void LineCursor::ClearSlots() {
  // Lines reach slot 1 up to the highest slot stored; the decoration writes
  // slots 1 and 2. Every other slot is still blank.
  const int last = std::max(slotsTouched_, 2);
  for (int k = 1; k <= last; ++k) {
    if (k <= 2 || ((storedSlots_ >> k) & 1u)) {
      slot_bytes::Blank(entry_.record.Slot(k).data(), kSlotWidth);
    }
  }
  slotsTouched_ = 0;
  headerLength_ = kSlotWidth;
}

CursorStep LineCursor::AtEndOfFile() {
  // The last entry is finished the same way as the others, at an empty line.
  line_ = {};
  lastLine_.clear();
  reader_.Close();
  const bool handed = FinishEntry();
  resume_ = Resume::kDone;
  if (badFormat_) {
    verdict_ = JudgeFormat(lastLine_, progress_.lines);
    doneStep_ = CursorStep::kStopped;
  } else {
    doneStep_ = CursorStep::kEnd;
  }
  return handed ? CursorStep::kEntry : doneStep_;
}

CursorStep LineCursor::Stopped() {
  lastLine_.assign(line_);
  line_ = lastLine_;
  reader_.Close();
  resume_ = Resume::kDone;
  verdict_ = JudgeFormat(lastLine_, progress_.lines);
  doneStep_ = CursorStep::kStopped;
  return doneStep_;
}

void LineCursor::Close() {
  if (resume_ != Resume::kDone) {
    lastLine_.assign(line_);
    line_ = lastLine_;
    resume_ = Resume::kDone;
    doneStep_ = CursorStep::kEnd;
  }
  reader_.Close();
}

CursorStep LineCursor::Next() {
  switch (resume_) {
    case Resume::kDone:
      return doneStep_;
    case Resume::kAfterEntry: {
      // The header line that ended the entry handed out begins the next one.
      BeginEntry();
      const int k = slot_;
      StoreLine();
      if (stop_) return Stopped();
      if (((actions_ >> k) & 1u) != 0 || skipUntilSlot_ != 0) AfterStore(k);
      break;
    }
    case Resume::kRead:
      break;
  }
  resume_ = Resume::kRead;
  for (;;) {
    if (untilTick_-- == 0) {
      untilTick_ = tickEvery_;
      return CursorStep::kTick;
    }
    int16_t endFlag = 0;
    const std::string_view text = reader_.ReadLine(fileName_, endFlag);
    if (endFlag != 0) return AtEndOfFile();
    CountLine(text, reader_.LineEndBytes());
    if (IsHeader()) {
      if (FinishEntry()) {
        resume_ = Resume::kAfterEntry;
        return CursorStep::kEntry;
      }
      BeginEntry();
    }
    const int k = slot_;
    StoreLine();
    if (stop_) return Stopped();
    if (((actions_ >> k) & 1u) != 0 || skipUntilSlot_ != 0) AfterStore(k);
  }
}

}  // namespace librix
