// One pass of librix-query over one catalog: the engine's line cursor,
// decoration and matching, as the interactive search has them.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_record.h"
#include "catalog/catalog_slot.h"
#include "catalog/entry_cursor.h"
#include "catalog/layout_probe.h"
#include "catalog/search_spec.h"
#include "platform/platform.h"
#include "query/query_options.h"

namespace librix {

// A selected entry: its decorated record, its own lines in full (`text`),
// its number and offset. Returns false when no further entry is wanted: the
// pass then stops.
using MatchHandler = std::function<bool(const FinishedEntry& entry)>;

// What a pass over an older capture found beside its entries, and the
// entries a count took without reading them.
struct CaptureCounts {
  int64_t notes = 0;           // notes that are no entries, skipped
  int64_t heldAtLimit = 0;     // values written as their field's limit
  int64_t selectedUnread = 0;  // see QueryNeeds::countOnly
};

class SpilledLines;

// An entry's lines kept in memory by default; those beyond go to SpilledLines.
inline constexpr size_t kEntryTextBytes = 3 << 19;

// What the taker of a pass reads of the entries it is handed.
struct QueryNeeds {
  // The entries' own lines (an export, --unique, the keyword continuation
  // lines); otherwise only the slots the criteria read are stored.
  bool lines = true;
  // Only how many entries are selected: the entries a catalog pass can tell
  // are selected from their bytes alone (every entry without criteria; with
  // -v, those lacking a criterion's text) are counted in selectedUnread and
  // never handed to the handler.
  bool countOnly = false;
  // The entries' numbers (-n, the entry column). Without them, and without
  // a count of entries taken unread, the entries passed over are not counted
  // and the numbers handed out are -1.
  bool numbers = true;
  // The memory to read with, kept by the caller from catalog to catalog.
  ReaderRoom* room = nullptr;
  // With `lines`: the bytes of an entry's lines kept in memory, and where
  // the lines beyond them go (null: they are left out). Before each entry
  // is tested or handed out, the spill is told which entry it is.
  size_t textBytes = kEntryTextBytes;
  SpilledLines* spill = nullptr;
};

// Searches the catalog `slot` (its file name, base name and day number set)
// of `platform`'s directory for the entries the criteria select.
// Returns "" when the file was read as a catalog, otherwise the reason it was
// not ("not a catalog: ..."). `textFirst`: a text criterion is looked for in
// the catalog's bytes before lines are cut (off: every line is read; the
// same entries either way). A file in an older layout is read by its reader
// (capture_cursor.h), its entries laid out as a catalog's; `counts` then
// gets what it skipped and held.
std::string QueryCatalog(Platform& platform, const CatalogSlot& slot, const QueryCriteria& criteria,
                         const MatchHandler& onMatch, bool textFirst = true,
                         CatalogLayout layout = CatalogLayout::kLong,
                         CaptureCounts* counts = nullptr, QueryNeeds needs = {});

}  // namespace librix
