// The column menu with a highlight bar behind every menu of the program.
#pragma once

#include <string>
#include <vector>

#include "screen/screen.h"

namespace librix {

struct MenuLayout {
  int rows;     // rows per menu column
  int columns;  // menu columns on a page
  int gap;      // blank columns between two menu columns
  int top;      // screen row of the first slot
  int left;     // screen column of the first slot
};

// Bar position: the item under the bar and the item shown in slot 0 (always
// one more than a multiple of rows). Items are numbered from 1.
struct MenuState {
  int current = 1;
  int first = 1;
};

enum class MenuStep { kRedraw, kIgnore, kDone };

// What a key does to the bar: arrows move it (kRedraw, or kIgnore at either
// end), every other key ends the selection (kDone).
MenuStep HandleMenuKey(MenuState& state, KeyCode key, int count, const MenuLayout& layout);

// Paints one page: the items from state.first, the current one in barAttr,
// empty slots as blanks of the item width.
void DrawMenu(Screen& screen, const std::vector<std::string>& items, const MenuState& state,
              Attr itemAttr, Attr barAttr, const MenuLayout& layout);

struct MenuChoice {
  KeyCode key;  // the key that ended the selection
  int item;     // the item under the bar then
};

// Lays the items out column by column, lets the arrows move the bar and
// returns at the first other key. Keys typed ahead are used. All items are as
// wide as item 1.
MenuChoice MenuSelect(Screen& screen, const std::vector<std::string>& items, int firstItem,
                      Attr itemAttr, Attr barAttr, const MenuLayout& layout);

}  // namespace librix
