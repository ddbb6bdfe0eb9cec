// The index file kept beside each catalog.
#pragma once

#include "shell/context.h"

namespace librix {

// Start-up check of one catalog: sets its day number from its file stamp and
// its index state from an existing index file.
void CheckIndex(Context& ctx, CatalogSlot& slot);

}  // namespace librix
