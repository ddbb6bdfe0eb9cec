// The notice shown when a pass found that a "*.CAT" file is not a catalog
// (the verdict of catalog/format_check.h), and the built-in sample entry the
// user may ask for next to the offending line.
#pragma once

#include <string_view>

#include "run/context.h"

namespace librix {

// After a pass that stopped on a file that is not a catalog: the boxed
// notice, then on Enter the sample beside `currentLine`, the line the pass
// ended on. Returns the key that answered the last prompt.
KeyCode ShowFormatNotice(Context& ctx, std::string_view currentLine);

}  // namespace librix
