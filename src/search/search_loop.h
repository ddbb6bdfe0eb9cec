// The search loops: one search is one pass over the visited catalog that
// shows entries one at a time until the catalog ends or the user stops.
// After F3 (and at the start) every following entry is tested and only
// matching ones are shown; after any other key that does not stop the search
// the very next entry is shown untested.
#pragma once

#include "catalog/scan.h"
#include "search/browse.h"
#include "shell/context.h"

namespace librix {

// The catalog read line by line, with the progress line and Esc while it
// scans, the counters on rows 1 and 2, and the format notice for a file that
// is not a catalog.
void RunSequentialSearch(Context& ctx, CatalogVisit& visit);

// The sequential search's end-of-entry step: figures, decoration, the test
// (only after F3), the display of a match; then the slots are cleared.
void FinishEntry(Context& ctx, CatalogVisit& visit, CatalogScan& scan);

// The search text and "  Search done ... " on row 25, and a key.
void SearchDoneNotice(Context& ctx);

// The search through the catalog's index, for a catalog whose index state
// is neither none nor unusable; built with the index files.
void RunIndexedSearch(Context& ctx, CatalogVisit& visit);

}  // namespace librix
