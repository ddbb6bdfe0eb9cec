/*
 * Runs a paged menu in which MenuState alone says where the bar is and which item fills the first
 * slot. MenuSelect paints once, then passes each key to HandleMenuKey, which changes the state,
 * and repaints through DrawMenu when told to. The first key that is not an arrow ends the loop and
 * goes back to the caller with the current item.
 */
#include "screen/menu.h"

namespace librix {

MenuStep HandleMenuKey(MenuState& s, KeyCode key, int count, const MenuLayout& layout) {
  const int rows = layout.rows;
  const int page = layout.rows * layout.columns;
  switch (key) {
    case keys::Down:
      if (s.current == count) return MenuStep::kIgnore;
      ++s.current;
      // Scrolling moves by one menu column, not a page: with 10 rows and 2 columns, going from
      // item 20 to 21 changes first from 1 to 11. This keeps first one above a multiple of rows.
      if (s.current - s.first >= page) s.first += rows;
      return MenuStep::kRedraw;
    case keys::Up:
      if (s.current == 1) return MenuStep::kIgnore;
      --s.current;
      if (s.current < s.first) s.first -= rows;
      return MenuStep::kRedraw;
    case keys::Left:
      if (s.current > rows) {
        s.current -= rows;
        if (s.current < s.first) s.first -= rows;
      } else {
        // In the first menu column there is nothing further left, so the bar jumps to item 1.
        s.current = 1;
        s.first = 1;
      }
      return MenuStep::kRedraw;
    case keys::Right:
      s.current += rows;
      // With 10 rows and 25 items, Right from item 18 would reach 28 and stops at 25.
      if (s.current >= count) s.current = count;
      if (s.current - s.first >= page) s.first += rows;
      return MenuStep::kRedraw;
    default:
      return MenuStep::kDone;
  }
}

void DrawMenu(Screen& screen, const std::vector<std::string>& items, const MenuState& state,
              Attr itemAttr, Attr barAttr, const MenuLayout& layout) {
  // The list must not be empty, as its first item sets the width of every slot.
  const int width = static_cast<int>(items.front().size());
  const int count = static_cast<int>(items.size());
  const int page = layout.rows * layout.columns;
  const std::string blanks(width, ' ');
  for (int s = 0; s < page; ++s) {
    const int row = layout.top + s % layout.rows;
    // Slots run down a column first: with 10 rows, slot 23 is the fourth row of the third column.
    const int col = layout.left + (s / layout.rows) * (width + layout.gap);
    const int item = state.first + s;
    if (item > count) {
      // Blanks wipe items that an earlier page left in these slots.
      screen.PrintAt(blanks, row, col, itemAttr);
      continue;
    }
    std::string text = items[item - 1];
    text.resize(width, ' ');
    screen.PrintAt(text, row, col, item == state.current ? barAttr : itemAttr);
  }
}

MenuChoice MenuSelect(Screen& screen, const std::vector<std::string>& items, int firstItem,
                      Attr itemAttr, Attr barAttr, const MenuLayout& layout) {
  const int count = static_cast<int>(items.size());
  const int page = layout.rows * layout.columns;
  // Opens on the whole page holding firstItem: with 20 slots, item 35 gives 35 - 34 % 20 = 21.
  MenuState state{firstItem, firstItem - (firstItem - 1) % page};
  DrawMenu(screen, items, state, itemAttr, barAttr, layout);
  for (;;) {
    const KeyCode key = screen.ReadKey();
    switch (HandleMenuKey(state, key, count, layout)) {
      case MenuStep::kRedraw:
        DrawMenu(screen, items, state, itemAttr, barAttr, layout);
        break;
      case MenuStep::kIgnore:
        break;
      case MenuStep::kDone:
        return {key, state.current};
    }
  }
}

}  // namespace librix
