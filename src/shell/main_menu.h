// The main menu: Exit, Instructions, Change Rates, the separator and one item
// per catalog. Returns when the run is to end.
#pragma once

#include "screen/menu.h"
#include "search/context.h"

namespace librix {

// The menu's column layout for N catalogs.
MenuLayout MainMenuLayout(int catalogCount);

void PaintMainMenuHead(Context& ctx);

// Runs activities until Exit is chosen, F9 ends a visit, or an error is pending.
void MainMenu(Context& ctx);

}  // namespace librix
