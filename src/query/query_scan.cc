#include "query/query_scan.h"

#include <memory>
#include <utility>

#include "catalog/capture_cursor.h"
#include "catalog/decoration.h"
#include "catalog/format_check.h"
#include "catalog/line_cursor.h"
#include "catalog/matching.h"
#include "catalog/search_kinds.h"
#include "query/long_entry.h"
#include "query/query_criteria.h"

namespace librix {
namespace {

// The first lines up to the keyword line always fit in memory, a line being
// at most the reader's buffer: the fields of an entry's head never come
// from its spilled lines.
static_assert(kEntryTextBytes >= (layout::kKeywordLine + 1) * LineReader::kBufferBytes);

// The entries are finished the way the sequential search finishes them; an
// entry that a criterion decided by one line rejects is passed over as soon
// as that line is stored, since its test would answer the same at the end.
// With `textFirst`, an entry whose bytes lack the text of a criterion that
// can hold only in lines as read is passed over before its lines are cut:
// every criterion must hold, so it fails (unless -v turns the selection
// round). The longest such text is the most telling.
CursorOptions PassOptions(const QueryCriteria& criteria, std::string_view catalogBase,
                          bool textFirst, bool lines = true, size_t textBytes = kEntryTextBytes) {
  CursorOptions options;
  if (lines) options.keepTextBytes = textBytes;
  // The decoration, the average and the fields of the export read the header
  // and file lines; the criteria their own.
  options.slots = 1u << layout::kHeaderLine | 1u << layout::kFileLine;
  for (const SearchSpec& spec : criteria.specs) {
    const SearchKind* kind = FindSearchKind(spec.SearchField);
    options.slots |= kind != nullptr && kind->slot != 0 ? 1u << kind->slot : kAllSlots;
  }
  for (const SearchSpec& spec : criteria.specs) {
    if (const int deciding = CriterionSlot(spec.SearchField)) options.askSlots |= 1u << deciding;
  }
  if (options.askSlots != 0) {
    options.reject = [&criteria](const CatalogRecord& record, int slot) {
      return RejectedAtSlot(criteria, slot, record);
    };
  }
  if (textFirst) {
    // With -v the entries without the text are selected: only a count,
    // which takes them unread, asks for it then.
    const RawText raw = TextEveryMeetingEntryHolds(criteria, catalogBase);
    options.raw.text = raw.text;
    options.raw.ignoreCase = raw.ignoreCase;
    if (!options.raw.text.empty()) options.raw.need = [] { return RawNeed::kText; };
  }
  return options;
}

// Criteria that read lines, tested on a long entry as its lines are read
// back, none of them held.
bool SelectsLongEntry(const QueryCriteria& criteria, const CatalogRecord& record,
                      const EntryLineSource& lines) {
  LineByLineSelection selection(criteria, record);
  lines.Each([&](size_t, std::string_view line) { selection.Take(line); });
  return selection.Selected();
}

std::string ReasonOf(FormatVerdict verdict, CatalogLayout layout) {
  if (layout != CatalogLayout::kLong) {
    const std::string what = layout == CatalogLayout::k1990 ? "not a 1990 library capture: "
                                                            : "not a 1984 library description: ";
    switch (verdict) {
      case FormatVerdict::kEmpty:
        return what + "the file is empty";
      case FormatVerdict::kNoHeaderInFirstLines:
        return what + "no entry line in the first 51 lines";
      default:
        return what + "no entry line";
    }
  }
  switch (verdict) {
    case FormatVerdict::kFirstHeaderWithoutLib:
      return "not a catalog: its first header line has no \"Lib\"";
    case FormatVerdict::kNoHeaderInFirstLines:
      return "not a catalog: no header line in the first 51 lines";
    case FormatVerdict::kEmpty:
      return "not a catalog: the file is empty";
    case FormatVerdict::kNoHeaderLine:
    case FormatVerdict::kCatalog:
      break;
  }
  return "not a catalog: no header line";
}

}  // namespace

std::string QueryCatalog(Platform& platform, const CatalogSlot& slot, const QueryCriteria& criteria,
                         const MatchHandler& onMatch, bool textFirst, CatalogLayout layout,
                         CaptureCounts* counts, QueryNeeds needs) {
  std::unique_ptr<EntryCursor> owned;
  CaptureCursor* capture = nullptr;
  // Entries passed over unread are selected when the criteria are turned
  // round (an entry lacking a text fails its criterion), or when there are
  // none: only a count can take them so.
  const bool noCriteria = criteria.specs.empty() && criteria.anyTexts.empty();
  const bool countUnread = needs.countOnly && layout == CatalogLayout::kLong &&
                           (criteria.invert || noCriteria) && counts != nullptr;
  if (layout == CatalogLayout::kLong) {
    CursorOptions options =
        PassOptions(criteria, slot.baseName, textFirst, needs.lines, needs.textBytes);
    if (needs.lines && needs.spill != nullptr) {
      options.overflow = [spill = needs.spill](int64_t entryOffset, std::string_view line) {
        spill->Add(entryOffset, line);
      };
    }
    if (criteria.invert && !countUnread) options.raw = {};
    options.countPassed = needs.numbers || countUnread;
    options.room = needs.room;
    if (noCriteria && countUnread) {
      options.raw.need = [] { return RawNeed::kNone; };
    }
    owned =
        std::make_unique<LineCursor>(platform, slot.fileName, slot.dayNumber, std::move(options));
  } else {
    CursorOptions options = PassOptions(criteria, slot.baseName, false);
    auto reader = std::make_unique<CaptureCursor>(
        platform, slot.fileName, slot.dayNumber,
        layout == CatalogLayout::k1990 ? CaptureLayout::k1990 : CaptureLayout::k1984,
        std::move(options));
    capture = reader.get();
    owned = std::move(reader);
  }
  EntryCursor& cursor = *owned;
  int64_t heldBefore = 0;  // the capture's values held before the entry in hand
  const auto finish = [&] {
    if (capture != nullptr && counts != nullptr) counts->notes = capture->notes();
  };
  int64_t handedOut = 0;
  const auto finishCount = [&] {
    // Every entry finished and not handed out was passed over unread.
    if (!countUnread) return;
    if (noCriteria) {
      counts->selectedUnread = criteria.invert ? 0 : cursor.progress().finished;
    } else {
      counts->selectedUnread = cursor.progress().finished - handedOut;
    }
  };
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kEntry) {
    ++handedOut;
    FinishedEntry& entry = cursor.entry();
    ComputeAverage(entry.record);
    DecorateEntry(slot.baseName, entry.record);
    if (needs.spill != nullptr) needs.spill->Select(entry.offset);
    // Criteria that read the entry's lines read those spilled too.
    const bool selected =
        needs.spill != nullptr && needs.spill->lines() > 0 && CriteriaReadLines(criteria)
            ? SelectsLongEntry(criteria, entry.record, EntryLineSource{entry.text, *needs.spill})
            : SelectsEntry(criteria, entry.record, entry.text);
    if (capture != nullptr) {
      // Only the values of the entries written out count.
      if (selected && counts != nullptr) counts->heldAtLimit += capture->heldAtLimit() - heldBefore;
      heldBefore = capture->heldAtLimit();
    }
    // Once the handler has had enough, no further line is read.
    if (selected && !onMatch(entry)) {
      cursor.Close();
      finish();
      finishCount();
      return "";
    }
  }
  finish();
  finishCount();
  return step == CursorStep::kStopped ? ReasonOf(cursor.verdict(), layout) : "";
}

}  // namespace librix
