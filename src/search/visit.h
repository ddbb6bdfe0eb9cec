// The visit of one catalog: its index, the SEARCH OPTIONS menu, the prompt
// and one search after another.
#pragma once

#include "shell/context.h"

namespace librix {

// Visits the catalog of main-menu item `item` (5 to N + 4).
void VisitCatalog(Context& ctx, int item);

}  // namespace librix
