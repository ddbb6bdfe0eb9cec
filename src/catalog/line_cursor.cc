#include "catalog/line_cursor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

// Columns of the entry's header and file lines (1-based, inclusive).
constexpr size_t kLibraryColumn = 21;
constexpr size_t kDateColumn = 45;
constexpr size_t kDateWidth = 9;

// Column 21 to the end of the header line; the blanks that pad the slot
// beyond the line's own length change nothing in ReadNumber, so they are left out.
std::string_view LibraryColumns(const std::string& header, size_t length) {
  if (length < kLibraryColumn) return {};
  return std::string_view(header).substr(kLibraryColumn - 1, length - (kLibraryColumn - 1));
}

// Fixed-size pieces, the last one overlapping the one before.
inline void CopyBytes(char* to, const char* from, size_t n) {
  if (n >= 16) {
    size_t i = 0;
    for (; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace

LineCursor::LineCursor(Platform& platform, std::string fileName, int32_t referenceDay,
                       CursorOptions options, size_t bufferBytes)
    : reader_(platform, bufferBytes),
      fileName_(std::move(fileName)),
      referenceDay_(referenceDay),
      storedSlots_(options.slots & kAllSlots),
      tickEvery_(options.tickEvery == 0 ? UINT64_MAX : options.tickEvery),
      askSlots_(options.reject ? options.askSlots & kAllSlots : 0),
      reject_(std::move(options.reject)),
      keepTextBytes_(options.keepTextBytes),
      // The first tick comes before the first line.
      untilTick_(options.tickEvery == 0 ? UINT64_MAX : 0) {
  int next = kNextEntry;
  for (int k = kEntrySlots; k >= 1; --k) {
    if ((storedSlots_ >> k) & 1u) next = k;
    nextWanted_[static_cast<size_t>(k)] = static_cast<uint8_t>(next);
  }
  nextWanted_[kEntrySlots + 1] = kNextEntry;
  actions_ = askSlots_ | (keepTextBytes_ != 0 ? kAllSlots : 0);
  for (int k = 1; k <= kEntrySlots; ++k) {
    const int after = k < kEntrySlots ? k + 1 : kEntrySlots;
    if (((storedSlots_ >> after) & 1u) == 0) actions_ |= 1u << k;
  }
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
  if (k == 1) headerLength_ = n;
  if (k > slotsTouched_) slotsTouched_ = k;
  slot_ = k < kEntrySlots ? k + 1 : kEntrySlots;
  if (((storedSlots_ >> k) & 1u) == 0) return;
  // Slot texts keep their length, so storing a line allocates nothing.
  // Slots 1 to 13 are blank here (ClearSlots ends every entry); only slot 14
  // takes line after line. The compiler's inline string instructions for a
  // bounded variable size cost more than these copies.
  char* target = entry_.record.Slot(k).data();
  if (k == kEntrySlots) std::memset(target, ' ', kSlotWidth);
  CopyBytes(target, text.data(), n);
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
  if (keepTextBytes_ != 0 && !textFull_) {
    if (textBytes_ + line_.size() <= keepTextBytes_) {
      entry_.text.emplace_back(line_);
      textBytes_ += line_.size();
    } else {
      textFull_ = true;
    }
  }
  // The preamble is never skipped: its lines are counted for the format test.
  if (progress_.entryNumber < 1) return;
  if (!rejected_ && ((askSlots_ >> k) & 1u) != 0 && reject_(entry_.record, k)) {
    rejected_ = true;
    skipUntilSlot_ = kNextEntry;
  } else if (!rejected_ && ((storedSlots_ >> slot_) & 1u) == 0) {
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
  const std::string& header = record.Slot(1);
  record.libraryNumber = static_cast<int16_t>(
      static_cast<uint16_t>(ReadNumber(LibraryColumns(header, headerLength_))));
  // The last two characters of the number in 4 columns: its last two
  // digits, or its one digit behind the sign's column.
  const int32_t number = record.libraryNumber;
  const uint32_t magnitude = static_cast<uint32_t>(number < 0 ? -number : number);
  const char lastTwo[2] = {
      magnitude >= 10 ? static_cast<char>('0' + magnitude / 10 % 10) : (number < 0 ? '-' : ' '),
      static_cast<char>('0' + magnitude % 10)};
  record.libraryText.assign(lastTwo, 2);
  p.library = {lastTwo[0], lastTwo[1]};
  ++p.finished;
}

void LineCursor::ParseDate() {
  CatalogRecord& record = entry_.record;
  record.dateText.assign(record.Slot(2), kDateColumn - 1, kDateWidth);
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
  entry_.number = progress_.entryNumber - 1;
  entry_.offset = entryStart_;
  entry_.length = entryBytes_;
  return true;
}

[[gnu::always_inline]] inline void LineCursor::BeginEntry() {
  entryStart_ = progress_.bytePos - lastLineBytes_;
  entryBytes_ = 0;
  ClearSlots();
  slot_ = 1;
  skipUntilSlot_ = 0;
  rejected_ = false;
  entry_.text.clear();
  textBytes_ = 0;
  textFull_ = false;
}

void ClearSlots(CatalogRecord& record) {
  for (std::string& text : record.lines) std::memset(text.data(), ' ', kSlotWidth);
}

inline void LineCursor::ClearSlots() {
  // Lines reach slot 1 up to the highest slot stored; the decoration writes
  // slots 1 and 2. Every other slot is still blank.
  const int last = std::max(slotsTouched_, 2);
  for (int k = 1; k <= last; ++k) {
    if (k <= 2 || ((storedSlots_ >> k) & 1u)) {
      std::memset(entry_.record.Slot(k).data(), ' ', kSlotWidth);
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
