// The Instructions screen: the built-in page, or "LIBRIX.HLP" page by page.
#pragma once

#include <string>
#include <string_view>

#include "run/context.h"

namespace librix {

// The optional help file the screen pages through, when start-up finds it.
inline constexpr const char* kHelpFileName = "LIBRIX.HLP";

// Where the copy of the help file installed with the program lies, for the
// program file `executable` (an absolute path): the shared documentation
// beside its bin directory, "<prefix>/share/doc/librix/LIBRIX.HLP". Empty
// when `executable` is no absolute path.
std::string InstalledHelpFile(std::string_view executable);

// The help file start-up finds: "LIBRIX.HLP" of the catalog directory, else
// `installed` when that exists, else none (empty).
std::string FindHelpFile(Platform& platform, const std::string& installed);

// Fills the help page with the built-in text (start-up).
void LoadBuiltInInstructions(Context& ctx);

// Shows the instructions and returns after Esc or the last page.
void InstructionsScreen(Context& ctx);

}  // namespace librix
