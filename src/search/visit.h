// The visit of one catalog: its index, the SEARCH OPTIONS menu, the prompt
// and one search after another.
#pragma once

#include "search/browse.h"
#include "search/context.h"

namespace librix {

// How a visit ended.
enum class VisitEnd {
  kMainMenu,  // back to the main menu
  kExitRun,   // F9: the run ends
  kFailed,    // a DOS error (FatalError set): the run ends with its report
};

// How a visit begins: with the SEARCH OPTIONS menu, or (a catalog chosen
// with Home) with the last search at once.
enum class VisitStart { kOptions, kLastSearch };

// Visits the catalog of main-menu item `item` (5 to N + 4). A Home that
// answers the result of the visit's index build runs the last search at once
// too.
VisitEnd VisitCatalog(Context& ctx, int item, VisitStart start);

// The visit's rows as a search shows them before its first entry, drawn from
// the visit's state: the function keys, the explanation, the catalog
// selected, the rules and row 24, everything else blank. Row 1 holds the
// title, which the visit's screens leave alone.
void RedrawVisit(Context& ctx, const CatalogVisit& visit);

}  // namespace librix
