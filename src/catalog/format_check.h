// The notice shown when a pass found that a "*.CAT" file is not a catalog,
// and the built-in sample entry the user may ask for next to the offending
// line. The tests themselves run inside the scan steps (StoreLine,
// ParseHeader): no header line in the first 51 lines, a first header line
// without "Lib", or the end of the file before any header line.
#pragma once

#include "catalog/scan.h"
#include "shell/context.h"

namespace librix {

// After a pass that ended with badFormat, the reader closed: the boxed
// notice, then on Enter the sample beside the current line. Clears the slots
// and badFormat. The key that answered is in LastKey.
void ShowFormatNotice(Context& ctx, CatalogScan& scan);

}  // namespace librix
