/*
 * Reads a capture file line by line and hands out its entries rearranged into the long-description
 * layout. Next fetches a line and advances the byte position, then Take decides whether it belongs
 * to the current entry, starts a new one or is a note. Fields gather in building_ through
 * ReadCaptureEntryLine and BodyLine until a line at column 1 or the end of the file makes
 * FinishEntry lay them out into entry_. An entry is therefore known to be complete only when the
 * line after it has been read, and by then building_ may already hold its successor.
 */
#include "catalog/capture_cursor.h"

#include <algorithm>
#include <utility>

#include "catalog/dates.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

// The entry line must come within this many lines, as a catalog's first header must.
constexpr int64_t kFirstEntryWithin = 51;
constexpr std::string_view kAccessesLabel = "Accesses:";
constexpr std::string_view kBinaryTag = "binary";
constexpr std::string_view kBinaryType = "Bin";  // the long layout's word for it

std::string_view TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : TrimRight(text.substr(first));
}

// Plain ASCII ranges, so neither the locale nor a negative char from a byte above 127 affects the
// answer.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// "DD-Mon-YY"; the day's first digit may be a blank.
bool IsDate(std::string_view d) {
  // The width is compared first, so a line too short for the date is never indexed. Only the shape
  // is checked: "99-Xyz-00" passes.
  return d.size() == layout::kDate.width && (IsDigit(d[0]) || d[0] == ' ') && IsDigit(d[1]) &&
         d[2] == '-' && IsLetter(d[3]) && IsLetter(d[4]) && IsLetter(d[5]) && d[6] == '-' &&
         IsDigit(d[7]) && IsDigit(d[8]);
}

// The digits from `at` on, up to the first other character (none: 0). A
// number beyond any field's columns is held there: it is written as the
// field's limit anyway.
int64_t DigitsAt(std::string_view line, size_t at) {
  constexpr int64_t kBeyondAnyField = int64_t{1} << 40;
  int64_t n = 0;
  for (size_t i = at; i < line.size() && IsDigit(line[i]); ++i) {
    // Capping at every step keeps the product far from overflow however many digits follow; once
    // at the cap, n stays there.
    n = std::min(n * 10 + (line[i] - '0'), kBeyondAnyField);
  }
  return n;
}

// The text after an indented "Title   :" or "Keywords:" label (the label in
// any letter case, blanks before its colon), when the line is one.
bool LabelValue(std::string_view line, std::string_view label, std::string_view& value) {
  const size_t first = line.find_first_not_of(' ');
  if (first == 0 || first == std::string_view::npos) return false;
  std::string_view rest = line.substr(first);
  if (rest.size() < label.size() || !SameLetters(rest.substr(0, label.size()), label)) return false;
  rest.remove_prefix(label.size());
  const size_t colon = rest.find_first_not_of(' ');
  // Only blanks may stand between label and colon: "TITLE   : Foo" gives "Foo", while "Title page:
  // Foo" is ordinary text.
  if (colon == std::string_view::npos || rest[colon] != ':') return false;
  value = Trim(rest.substr(colon + 1));
  return true;
}

}  // namespace

const layout::CaptureColumns& ColumnsOf(CaptureLayout layout) {
  return layout == CaptureLayout::k1990 ? layout::kCapture1990 : layout::kLibrary1984;
}

bool IsCaptureEntryLine(std::string_view line, const layout::CaptureColumns& columns) {
  if (line.empty() || line[0] == ' ' || line[0] == '[') return false;
  return IsDate(columns.date.Of(line)) && columns.accesses.Of(line) == kAccessesLabel;
}

void ReadCaptureEntryLine(std::string_view line, const layout::CaptureColumns& columns,
                          EntryPieces& pieces) {
  const std::string_view area = Trim(columns.name.Of(line));
  const size_t slash = area.find('/');
  // Without a slash, find gives npos and substr takes the whole area, so the type stays empty.
  // "NAME.EXT/binary" becomes name "NAME.EXT" and type "Bin"; any other tag is kept as written.
  pieces.name = std::string(Trim(area.substr(0, slash)));
  pieces.type.clear();
  if (slash != std::string_view::npos) {
    const std::string_view tag = Trim(area.substr(slash + 1));
    pieces.type = SameLetters(tag, kBinaryTag) ? std::string(kBinaryType) : std::string(tag);
  }
  pieces.date = std::string(columns.date.Of(line));
  // Layout columns count from 1 and string positions from 0, hence the minus one here and below.
  pieces.size = DigitsAt(line, columns.sizeColumn - 1);
  size_t at = columns.accesses.after() - 1;
  while (at < line.size() && line[at] == ' ') ++at;
  pieces.count = DigitsAt(line, at);
}

CaptureCursor::CaptureCursor(Platform& platform, std::string fileName, int32_t referenceDay,
                             CaptureLayout layout, CursorOptions options, size_t bufferBytes)
    : reader_(platform, bufferBytes),
      fileName_(std::move(fileName)),
      referenceDay_(referenceDay),
      columns_(ColumnsOf(layout)),
      ppnLines_(layout == CaptureLayout::k1990),
      options_(std::move(options)) {}

// An entry still being read is dropped, not handed out.
void CaptureCursor::Close() {
  if (reader_.IsOpen()) reader_.Close();
  ended_ = true;
  inEntry_ = false;
}

CursorStep CaptureCursor::Next() {
  // The file's last entry is returned with ended_ already set, so the call after it gets its
  // answer here.
  if (ended_) return verdict_ == FormatVerdict::kCatalog ? CursorStep::kEnd : CursorStep::kStopped;
  for (;;) {
    int16_t endFlag = 0;
    const std::string_view line = reader_.ReadLine(fileName_, endFlag);
    if (endFlag != 0) {
      ended_ = true;
      lastLine_.clear();
      if (!seenEntry_) {
        // A longer file is stopped by the line limit below, so kNoHeaderLine means 1 to 50 lines
        // without an entry line.
        verdict_ = progress_.lines == 0 ? FormatVerdict::kEmpty : FormatVerdict::kNoHeaderLine;
        return CursorStep::kStopped;
      }
      if (ppnPending_) ++notes_;
      ppnPending_ = false;
      if (inEntry_) {
        inEntry_ = false;
        if (FinishEntry()) return CursorStep::kEntry;
      }
      return CursorStep::kEnd;
    }
    // Taken before bytePos moves on: a 40-byte line at offset 100 with a two-byte line end has
    // start 100 and leaves bytePos at 142.
    const int64_t start = progress_.bytePos;
    ++progress_.lines;
    progress_.bytePos += static_cast<int64_t>(line.size()) + reader_.LineEndBytes();
    const bool finished = Take(line, start);
    if (!seenEntry_ && progress_.lines >= kFirstEntryWithin) {
      verdict_ = FormatVerdict::kNoHeaderInFirstLines;
      lastLine_ = std::string(line);
      Close();
      return CursorStep::kStopped;
    }
    if (finished) return CursorStep::kEntry;
  }
}

// One line can both end an entry and begin the next; the result speaks only of the one that ended.
// It is false as well when that entry was turned down.
bool CaptureCursor::Take(std::string_view line, int64_t start) {
  if (line.empty() || line[0] == ' ') {
    // Blank or indented: the entry's, or skipped with the preamble or a note.
    if (inEntry_) BodyLine(line);
    return false;
  }
  // A line at column 1 ends the entry being read.
  bool finished = false;
  if (inEntry_) {
    inEntry_ = false;
    finished = FinishEntry();
    // FinishEntry measured up to bytePos, which already includes this line. For an entry at 200
    // and a line spanning 900 to 942, it set 742 and this corrects it to 700.
    entry_.length = start - entry_.offset;  // up to this line
  }
  if (IsCaptureEntryLine(line, columns_)) {
    building_ = EntryPieces{};
    // The entry starts at its "[ppn]" line when there is one, which is also where the previous
    // entry's length stops.
    buildingOffset_ = ppnPending_ ? ppnOffset_ : start;
    if (ppnPending_) building_.user = ppn_;
    ppnPending_ = false;
    ReadCaptureEntryLine(line, columns_, building_);
    phase_ = Phase::kLabels;
    descriptionBytes_ = 0;
    inEntry_ = true;
    seenEntry_ = true;
    return finished;
  }
  // A "[ppn]" line not followed by its entry line is a note too.
  if (ppnPending_ && seenEntry_) ++notes_;
  ppnPending_ = false;
  if (ppnLines_ && line[0] == '[') {
    std::string_view id = line.substr(1);
    // Without a closing bracket the rest of the line is taken.
    id = id.substr(0, id.find(']'));
    ppn_ = std::string(Trim(id));
    ppnPending_ = true;
    ppnOffset_ = start;
  } else if (seenEntry_) {
    ++notes_;
  }
  return finished;
}

// Blank lines and labels lead back to kLabels or on to kKeywords, but the first other text outside
// a keyword list switches to kDescription for the rest of the entry. From then on a line such as
// "Title: x" is description text.
void CaptureCursor::BodyLine(std::string_view line) {
  const std::string_view text = TrimRight(line);
  if (phase_ != Phase::kDescription) {
    std::string_view value;
    if (text.empty()) {
      phase_ = Phase::kLabels;
      return;
    }
    if (LabelValue(text, "Title", value)) {
      building_.title = std::string(value);
      phase_ = Phase::kLabels;
      return;
    }
    if (LabelValue(text, "Keywords", value)) {
      if (!value.empty()) building_.keywords.emplace_back(value);
      phase_ = Phase::kKeywords;
      return;
    }
    if (phase_ == Phase::kKeywords) {
      building_.keywords.emplace_back(Trim(text));
      return;
    }
    phase_ = Phase::kDescription;
  }
  // A line that would pass the limit is dropped whole, yet a later, shorter one may still fit:
  // with a limit of 100 and 90 bytes held, 20 bytes are refused and 10 are then kept. Indentation
  // counts too.
  if (options_.keepTextBytes != 0 && descriptionBytes_ + text.size() > options_.keepTextBytes) {
    return;
  }
  descriptionBytes_ += text.size();
  // Removes the layout's indent at most, so deeper indentation survives: with a textIndent of 2, a
  // line under five blanks keeps three.
  const size_t indent = std::min(text.find_first_not_of(' '), columns_.textIndent);
  std::vector<std::string>& description = building_.description;
  if (text.empty()) {
    if (!description.empty()) description.emplace_back();
  } else {
    description.emplace_back(text.substr(indent));
  }
}

bool CaptureCursor::FinishEntry() {
  std::vector<std::string>& description = building_.description;
  while (!description.empty() && description.back().empty()) description.pop_back();
  LaidOutEntry laid = LayOutEntry(building_);

  CatalogRecord& record = entry_.record;
  // The record is reused from entry to entry; blanking every slot keeps the previous entry's lines
  // from showing through.
  for (std::string& slot : record.lines) slot.assign(kSlotWidth, ' ');
  entry_.text.clear();
  for (size_t i = 0; i < laid.lines.size(); ++i) {
    std::string& line = laid.lines[i];
    // As the entry cursor reads the line back.
    if (line.size() < 3) line.append(4, ' ');
    // Lines beyond the last slot overwrite it in turn, so it ends up with the final line, while
    // entry_.text keeps them all.
    std::string& slot = record.Slot(std::min(static_cast<int>(i) + 1, kEntrySlots));
    slot.assign(line, 0, kSlotWidth);
    slot.resize(kSlotWidth, ' ');
    entry_.text.push_back(std::move(line));
  }
  record.libraryNumber = static_cast<int16_t>(building_.library);
  const std::string library = FormatNumber(record.libraryNumber, 4);
  record.libraryText = library.substr(library.size() - 2);
  // Cut from the laid-out line rather than from the pieces, so it holds what that layout's date
  // columns show.
  record.dateText = std::string(layout::kDate.Of(record.Slot(layout::kFileLine)));
  record.weeksOld = EntryWeeks(record.dateText, referenceDay_);
  record.avgPerWeek = 0;
  // Counted before the taker is asked, so a rejected entry uses up its number and numbers follow
  // the position in the file.
  entry_.number = ++buildingNumber_;
  entry_.offset = buildingOffset_;
  entry_.length = progress_.bytePos - buildingOffset_;
  progress_.entryNumber = buildingNumber_;
  progress_.library = {record.libraryText[0], record.libraryText[1]};
  ++progress_.finished;
  done_ = std::move(building_);
  building_ = EntryPieces{};
  // Slots count from 1 and bit 0 stands for none: an askSlots of 6 asks about slots 1 and 2. The
  // first rejection ends the questions.
  for (int slot = 1; slot <= kEntrySlots; ++slot) {
    if ((options_.askSlots & (1u << slot)) != 0 && options_.reject &&
        options_.reject(record, slot)) {
      return false;
    }
  }
  heldAtLimit_ += laid.heldAtLimit;
  return true;
}

}  // namespace librix
