// The main menu: Exit, Instructions, Change Rates, the separator and one item
// per catalog. Returns when the run is to end.
#pragma once

#include "screen/menu.h"
#include "search/context.h"

namespace librix {

// The menu's column layout for N catalogs.
MenuLayout MainMenuLayout(int catalogCount);

// Rows 2 to 8: the function keys, the explanation, the selection line, the rule.
void PaintMainMenuHead(Services& run);

// Runs activities until Exit (or Esc, or F9) is chosen, or a visit ends the
// run (F9, or a DOS error).
void MainMenu(Context& ctx);

}  // namespace librix
