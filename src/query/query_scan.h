// One pass of librix-query over one catalog: the engine's line cursor,
// decoration and matching, as the interactive search has them.
#pragma once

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

// What a pass over an older capture found beside its entries.
struct CaptureCounts {
  int64_t notes = 0;        // notes that are no entries, skipped
  int64_t heldAtLimit = 0;  // values written as their field's limit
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
                         CaptureCounts* counts = nullptr);

}  // namespace librix
