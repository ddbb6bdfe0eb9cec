/*
 * Loops over paint, select and dispatch until the run is to end. MenuSelect's answer goes first to
 * TakeFunctionKey; a key it takes either ends the loop or starts a new round, and what is left is
 * decided by item number. Both the head and the item list are made anew each round, since an
 * activity may have drawn over the screen or changed a catalog's visited mark.
 */
#include "shell/main_menu.h"

#include <optional>
#include <string>
#include <vector>

#include "help/instructions.h"
#include "rates/change_rates.h"
#include "run/screen_texts.h"
#include "search/function_keys.h"
#include "search/visit.h"

namespace librix {
namespace {

// Positions in the list MenuItems builds, counted from 1. Its first four strings must keep this
// order, and the first catalog is therefore item 5.
constexpr int kExitItem = 1;
constexpr int kInstructionsItem = 2;
constexpr int kChangeRatesItem = 3;
constexpr int kSeparatorItem = 4;

// The four fixed items, then one for each catalog, its visited mark in front.
std::vector<std::string> MenuItems(const Context& ctx) {
  std::vector<std::string> items = {"    Exit    ", "Instructions", "Change Rates", "  ........  "};
  for (const CatalogSlot& catalog : ctx.catalogs) items.push_back(MenuItem(catalog));
  return items;
}

}  // namespace

MenuLayout MainMenuLayout(int catalogCount) {
  // Tested from the largest count down: 9 catalogs fail the first test and take the second layout,
  // while in rising order the test for 4 would catch them.
  if (catalogCount >= 14) return {5, 5, 2, 10, 7};
  if (catalogCount >= 9) return {5, 4, 2, 10, 14};
  if (catalogCount >= 4) return {5, 3, 2, 10, 21};
  return {5, 2, 2, 10, 28};
}

void PaintMainMenuHead(Services& ctx) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  s.ClearWindow(2, 1, 8, 80, a.NormalAttr);
  s.PrintAt(kFunctionKeyLine, 2, 1, a.BrightAttr);
  s.PrintAt("The first three options perform the function that their names indicate.", 4, 5,
            a.NormalAttr);
  s.PrintAt("    Change Rates allows you to change rates for estimating download cost.", 5, 1,
            a.NormalAttr);
  // Brightens the words in place: the line above starts with four blanks, so they begin at column
  // 5.
  s.PrintAt("Change Rates", 5, 5, a.BrightAttr);
  const std::string select = "                  Select Catalog using";
  s.PrintAt(select, 7, 1, a.NormalAttr);
  s.PrintAt("\x18\x19\x1B\x1A", 7, static_cast<int>(select.size()) + 4, a.BrightAttr);
  s.PrintAt(" then [ENTER] ", 7, static_cast<int>(select.size()) + 10, a.NormalAttr);
  s.PrintAt(kRuleLine, 8, 1, a.BrightAttr);
}

void MainMenu(Context& ctx) {
  const int count = static_cast<int>(ctx.catalogs.size());
  const MenuLayout layout = MainMenuLayout(count);
  for (;;) {
    PaintMainMenuHead(ctx);
    ctx.screen.ClearWindow(9, 1, 25, 80, ctx.attr.NormalAttr);
    const MenuChoice choice =
        MenuSelect(ctx.screen, MenuItems(ctx), 1, ctx.attr.BrightAttr, ctx.attr.BarAttr, layout);
    // F8 here is the menu again; its head is painted again as it stands.
    if (const std::optional<Leave> leave = TakeFunctionKey(ctx, choice.key)) {
      if (*leave == Leave::kExitRun) return;
      continue;
    }
    switch (choice.key == keys::Esc ? kExitItem : choice.item) {
      case kExitItem:
        return;
      case kInstructionsItem:
        InstructionsScreen(ctx, ctx.help);
        break;
      case kChangeRatesItem:
        ChangeRatesScreen(ctx, ctx.rates, ctx.currentRate);
        break;
      case kSeparatorItem:
        break;
      default: {
        const VisitStart start =
            choice.key == keys::Home ? VisitStart::kLastSearch : VisitStart::kOptions;
        if (VisitCatalog(ctx, choice.item, start) != VisitEnd::kMainMenu) return;
        break;
      }
    }
  }
}

}  // namespace librix
