// The keys that mean the same at the main menu and at every wait of a visit:
// F1 the instructions, F8 the main menu, F9 the end of the run.
#pragma once

#include <optional>

#include "screen/keys.h"
#include "search/context.h"

namespace librix {

// Where a function key leaves the screen it ended.
enum class Leave {
  kMainMenu,  // F8; F1 once the instructions are left (that key has no meaning)
  kExitRun,   // F9
};

// What `key` asks for: nothing (any other key), or to leave the screen, F1
// after showing the instructions.
std::optional<Leave> TakeFunctionKey(Context& ctx, KeyCode key);

}  // namespace librix
