// The search loops: one search is one pass over the visited catalog that
// shows entries one at a time until the catalog ends or the user stops.
// In the visit's test-each mode (after F3, and at the start) every following
// entry is tested and only matching ones are shown; in the show-next mode
// (after any other key that does not stop the search) the very next entry is
// shown untested. Both searches are the same loop: next entry, test, show,
// act on the outcome.
#pragma once

#include "catalog/entry_cursor.h"
#include "search/browse.h"
#include "search/context.h"

namespace librix {

// How a search ended, for the visit.
enum class SearchEnd {
  kEndVisit,       // the catalog ran out, Esc while scanning, F8 or F1, not a catalog
  kRestart,        // Home at an entry
  kBackToOptions,  // Esc at an entry
  kExitRun,        // F9 at an entry
  kFailed,         // a DOS error (FatalError set): the run ends with its report
};

class ScanRows;

// How the loop over a cursor's entries ended.
struct SearchLoopEnd {
  CursorStep step = CursorStep::kEnd;  // the cursor's last step (kTick: Esc during the scan)
  bool stopped = false;                // Esc during the scan, or an entry's outcome stopped it
  SearchEnd end = SearchEnd::kEndVisit;
};

// The one loop of both searches: next entry, test, ShowEntry, act on its
// outcome, until the cursor gives no entry or the user stops. With `rows`
// (the line-by-line pass) the loop paints the counters and polls for Esc at
// the ticks, decorates and tests each entry and restores the progress line
// after a shown one; without (the index cursor), the entries come decorated
// and tested already.
SearchLoopEnd SearchEntries(Context& ctx, CatalogVisit& visit, EntryCursor& cursor, ScanRows* rows);

// The catalog read line by line, with the progress line and Esc while it
// scans, the counters on rows 1 and 2, and the format notice for a file that
// is not a catalog.
SearchEnd RunSequentialSearch(Context& ctx, CatalogVisit& visit);

// The search through the catalog's index, for a catalog whose index state is
// neither none nor unusable.
SearchEnd RunIndexedSearch(Context& ctx, CatalogVisit& visit);

// The search text and "  Search done ... " on row 25, and a key.
void SearchDoneNotice(Context& ctx);

// The end of a search that an entry's outcome stopped.
SearchEnd SearchEndOf(BrowseOutcome outcome);

}  // namespace librix
