// The visit of one catalog: its index, the SEARCH OPTIONS menu, the prompt
// and one search after another.
#pragma once

#include "run/context.h"
#include "screen/keys.h"

namespace librix {

// How a visit ended: back to the main menu, or the run ends (F9).
enum class VisitEnd { kMainMenu, kExitRun };

// Visits the catalog of main-menu item `item` (5 to N + 4), chosen with
// `chosenWith`: a catalog chosen with Home runs the last search at once,
// without the SEARCH OPTIONS menu. So does a Home that answers the result of
// the visit's index build.
VisitEnd VisitCatalog(Context& ctx, int item, KeyCode chosenWith);

}  // namespace librix
