// The Instructions screen: the built-in page, or "LIBRIX.HLP" page by page.
#pragma once

#include "run/context.h"

namespace librix {

// The optional help file the screen pages through, when start-up finds it.
inline constexpr const char* kHelpFileName = "LIBRIX.HLP";

// Fills the help page with the built-in text (start-up).
void LoadBuiltInInstructions(Context& ctx);

// Shows the instructions and returns after Esc or the last page.
void InstructionsScreen(Context& ctx);

}  // namespace librix
