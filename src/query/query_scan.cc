#include "query/query_scan.h"

#include <memory>
#include <utility>

#include "catalog/capture_cursor.h"
#include "catalog/decoration.h"
#include "catalog/format_check.h"
#include "catalog/line_cursor.h"
#include "catalog/matching.h"
#include "query/query_criteria.h"

namespace librix {
namespace {

// The entry's own lines are kept in full for the export, up to this many
// bytes, so that a damaged file with one endless entry cannot take all memory;
// lines beyond it are left out of the texts (the record still has them).
constexpr size_t kEntryTextLimit = 1 << 20;

// The entries are finished the way the sequential search finishes them; an
// entry that a criterion decided by one line rejects is passed over as soon
// as that line is stored, since its test would answer the same at the end.
// With `textFirst`, an entry whose bytes lack the text of a criterion that
// can hold only in lines as read is passed over before its lines are cut:
// every criterion must hold, so it fails (unless -v turns the selection
// round). The longest such text is the most telling.
CursorOptions PassOptions(const QueryCriteria& criteria, std::string_view catalogBase,
                          bool textFirst) {
  CursorOptions options;
  options.keepTextBytes = kEntryTextLimit;
  for (const SearchSpec& spec : criteria.specs) {
    if (const int deciding = DecidingSlot(spec.SearchField)) options.askSlots |= 1u << deciding;
  }
  if (options.askSlots != 0) {
    options.reject = [&criteria](const CatalogRecord& record, int slot) {
      return RejectedAtSlot(criteria, slot, record);
    };
  }
  if (textFirst) {
    options.raw.text = TextEverySelectedEntryHolds(criteria, catalogBase);
    if (!options.raw.text.empty()) options.raw.need = [] { return RawNeed::kText; };
  }
  return options;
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
                         CaptureCounts* counts) {
  std::unique_ptr<EntryCursor> owned;
  CaptureCursor* capture = nullptr;
  if (layout == CatalogLayout::kLong) {
    owned = std::make_unique<LineCursor>(platform, slot.fileName, slot.dayNumber,
                                         PassOptions(criteria, slot.baseName, textFirst));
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
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kEntry) {
    FinishedEntry& entry = cursor.entry();
    ComputeAverage(entry.record);
    DecorateEntry(slot.baseName, entry.record);
    const bool selected = SelectsEntry(criteria, entry.record, entry.text);
    if (capture != nullptr) {
      // Only the values of the entries written out count.
      if (selected && counts != nullptr) counts->heldAtLimit += capture->heldAtLimit() - heldBefore;
      heldBefore = capture->heldAtLimit();
    }
    // Once the handler has had enough, no further line is read.
    if (selected && !onMatch(entry)) {
      cursor.Close();
      finish();
      return "";
    }
  }
  finish();
  return step == CursorStep::kStopped ? ReasonOf(cursor.verdict(), layout) : "";
}

}  // namespace librix
