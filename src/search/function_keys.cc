/*
 * Maps F1, F8 and F9 to a way of leaving; F1 runs the instructions screen first, before its result
 * returns.
 */
#include "search/function_keys.h"

#include "help/instructions.h"

namespace librix {

std::optional<Leave> TakeFunctionKey(Context& ctx, KeyCode key) {
  switch (key) {
    case keys::F1:
      InstructionsScreen(ctx, ctx.help);
      return Leave::kMainMenu;
    case keys::F8:
      return Leave::kMainMenu;
    case keys::F9:
      return Leave::kExitRun;
    default:
      return std::nullopt;
  }
}

}  // namespace librix
