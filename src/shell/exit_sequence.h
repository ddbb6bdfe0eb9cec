// The end of every run: the rate table saved, the marked items written out,
// the print options, a pending error reported, the cursor left on row 24.
#pragma once

#include "search/context.h"

namespace librix {

void ExitSequence(Context& ctx);

// The end of a run cut short by a signal: the same saving, without screens or
// waits.
void QuietExit(Context& ctx);

}  // namespace librix
