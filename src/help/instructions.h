// The Instructions screen: the built-in page, or "LIBRIX.HLP" page by page.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "run/services.h"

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

constexpr int kHelpLines = 23;

// The instructions' state for the run.
struct HelpState {
  bool helpFileMode = false;  // the help file is shown, until reading it fails
  // The help file: "LIBRIX.HLP" of the catalog directory, or the copy
  // installed with the program (an absolute path) when there is none there.
  std::string helpFile;
  // The page as it was last filled: the built-in text until the help file is
  // read. After a failed read, later screens show it as it was left.
  std::array<std::string, kHelpLines> page;
};

// Fills the help page with the built-in text (start-up).
void LoadBuiltInInstructions(HelpState& help);

// Shows the instructions and returns after Esc or the last page.
void InstructionsScreen(Services& run, HelpState& help);

}  // namespace librix
