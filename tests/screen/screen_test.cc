/*
 * Drives Screen and the menus and field editor built on it against an in-memory terminal, then
 * reads back the grid, the cursor and the returned keys. Rows and columns count from 1, while the
 * substr offsets on row texts count from 0. Keys are queued on the terminal before the call that
 * consumes them, because MenuSelect and EditField return only when a closing key reaches them. The
 * key code and menu step tests need no terminal and call the functions directly.
 */
#include "screen/screen.h"

#include <gtest/gtest.h>

#include "screen/field_editor.h"
#include "screen/memory_terminal.h"
#include "screen/menu.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Trimmed;

TEST(GridTest, PrintAtRunsOnIntoTheNextRowAndStopsAtTheEnd) {
  MemoryTerminal term;
  Screen screen(term);
  screen.PrintAt(std::string(90, 'x'), 3, 1, 0x13);
  EXPECT_EQ(Trimmed(screen.grid(), 3), std::string(80, 'x'));
  EXPECT_EQ(Trimmed(screen.grid(), 4), std::string(10, 'x'));
  // 90 characters from column 1 fill the 80 of row 3 and leave 10, so column 10 of row 4 is the
  // last cell written.
  EXPECT_EQ(screen.grid().At(4, 10).attr, 0x13);

  // An empty text has to leave the whole grid as it was, including the attribute of the cell it is
  // aimed at.
  const Grid before = screen.grid();
  screen.PrintAt("", 5, 5, 0x70);
  EXPECT_EQ(screen.grid(), before);

  // Only a, b and c fit, in columns 78 to 80 of the last row. Offset 77 in the row text is column
  // 78.
  screen.PrintAt("abcdef", 25, 78, 0x13);  // past row 25, column 80: discarded
  EXPECT_EQ(screen.grid().RowBytes(25).substr(77), "abc");
}

TEST(GridTest, ClearWindowWithKeepAttrOnlyBlanksCharacters) {
  MemoryTerminal term;
  Screen screen(term);
  screen.PrintAt("HELLO", 2, 1, 0x1B);
  // The window is row 2, columns 1 to 3, both ends included: HEL becomes blanks and LO stays.
  // KeepAttr takes the place of an attribute and leaves 0x1B in the blanked cells; the second call
  // passes a real one, which replaces it.
  screen.ClearWindow(2, 1, 2, 3, KeepAttr);
  EXPECT_EQ(Trimmed(screen.grid(), 2), "   LO");
  EXPECT_EQ(screen.grid().At(2, 1).attr, 0x1B);
  screen.ClearWindow(2, 1, 2, 80, 0x13);
  EXPECT_EQ(screen.grid().At(2, 4).attr, 0x13);
}

// Upper and lower case give the same code, and a character that is no letter gives 0.
TEST(KeysTest, AltLettersAreMinusTheirScanCodes) {
  EXPECT_EQ(AltLetter('A'), -30);
  EXPECT_EQ(AltLetter('q'), -16);
  EXPECT_EQ(AltLetter('1'), 0);
}

// Each modifier shifts the function keys to a range of its own, counting down from F1: Shift+F1 is
// -84, so Shift+F10 is -93. With all three held Alt wins: Alt+F1 is -104, so F3 gives -106. A
// combination without a code of its own, such as Shift+Down, falls back to the plain key.
TEST(KeysTest, PcCodesOfModifiedKeys) {
  EXPECT_EQ(PcKeyCode(NamedKey::kF1, {}), keys::F1);
  EXPECT_EQ(PcKeyCode(NamedKey::kF12, {}), keys::F12);
  EXPECT_EQ(PcKeyCode(NamedKey::kF10, Modifiers{.shift = true}), -93);
  EXPECT_EQ(PcKeyCode(NamedKey::kF3, Modifiers{.shift = true, .alt = true, .ctrl = true}), -106);
  EXPECT_EQ(PcKeyCode(NamedKey::kHome, Modifiers{.ctrl = true}), -119);
  EXPECT_EQ(PcKeyCode(NamedKey::kDel, Modifiers{.alt = true}), -163);
  EXPECT_EQ(PcKeyCode(NamedKey::kDown, Modifiers{.shift = true}), keys::Down);
  EXPECT_EQ(PcKeyCode(NamedKey::kCentre, Modifiers{.alt = true}), -76);
  EXPECT_EQ(PcKeyCode(NamedKey::kTab, {}), keys::Tab);
  EXPECT_EQ(PcKeyCode(NamedKey::kTab, Modifiers{.shift = true}), keys::ShiftTab);
}

TEST(ScreenTest, WaitKeyDiscardsTypeAheadButPollKeySeesIt) {
  MemoryTerminal term;
  Screen screen(term);
  // The x arrives before the wait begins and is thrown away; the y comes during the wait and is
  // returned.
  term.PressWhileBusy('x');
  term.Press('y');
  EXPECT_EQ(screen.WaitKey(), 'y');

  term.PressWhileBusy('z');
  EXPECT_EQ(screen.PollKey(), 'z');
  EXPECT_EQ(screen.PollKey(), keys::None);
}

TEST(ScreenTest, PollKeyLooksAtTheTerminalEveryStrideOfCalls) {
  // The clock (and so the terminal) is read at every kClockStride-th call;
  // a call that stands for many (a loop that passed over many lines at
  // once) counts as that many.
  MemoryTerminal term;
  Screen screen(term);
  EXPECT_EQ(screen.PollKey(), keys::None);  // call 0 reads the clock
  term.PressWhileBusy('a');
  // The a is waiting all through these 31 calls, and none may report it. The loop stops at the
  // first failure, since a key taken early would upset the call count that the checks below rely
  // on.
  for (uint32_t k = 1; k < Screen::kClockStride; ++k) {
    ASSERT_EQ(screen.PollKey(), keys::None) << "call " << k;
  }
  EXPECT_EQ(screen.PollKey(), 'a');  // call 32
  term.PressWhileBusy('b');
  EXPECT_EQ(screen.PollKey(5), keys::None);                  // calls 33 to 37
  EXPECT_EQ(screen.PollKey(Screen::kClockStride - 5), 'b');  // 38 to 64: 64 is due
  term.PressWhileBusy('c');
  // Any 32 calls in a row contain exactly one multiple of 32, so a poll that stands for a full
  // stride looks at the terminal wherever the count is.
  EXPECT_EQ(screen.PollKey(Screen::kClockStride), 'c');  // 65 to 96
}

// Gives each menu test a fresh terminal and screen. The terminal must be declared first, because
// the screen is constructed from it.
class MenuTest : public ::testing::Test {
 protected:
  MemoryTerminal term;
  Screen screen{term};

  static std::vector<std::string> Items(int n, int width) {
    std::vector<std::string> items;
    for (int i = 1; i <= n; ++i) {
      std::string item = "Item " + std::to_string(i);
      // Padding makes all items equally wide, so the column positions in the tests follow from the
      // width plus the gap.
      item.resize(width, ' ');
      items.push_back(item);
    }
    return items;
  }
};

TEST_F(MenuTest, SevenItemsLieColumnByColumn) {
  const auto items = Items(7, 16);
  term.Press(keys::Enter);
  // The layout reads as 2 rows, 4 columns, a gap of 2, top row 19, left column 7. Items 16 wide
  // put the menu columns at 7, 25, 43 and 61, and column 23 is the first of a gap.
  const MenuChoice choice = MenuSelect(screen, items, 1, 0x1B, 0x70, {2, 4, 2, 19, 7});
  EXPECT_EQ(choice.item, 1);
  EXPECT_EQ(choice.key, keys::Enter);
  const Grid& g = screen.grid();
  EXPECT_EQ(test::Trimmed(g, 19).substr(6),
            "Item 1            Item 3            Item 5            Item 7");
  EXPECT_EQ(test::Trimmed(g, 20).substr(6), "Item 2            Item 4            Item 6");
  EXPECT_EQ(g.At(19, 7).attr, 0x70);  // the bar on item 1
  EXPECT_EQ(g.At(19, 25).attr, 0x1B);
  EXPECT_EQ(g.At(20, 61).attr, 0x1B);  // the empty slot: blanks in the item attribute
  EXPECT_EQ(g.At(19, 23).attr, 0x07);  // gap columns are never written
}

TEST_F(MenuTest, ArrowsMoveTheBarAsTheSelectorSays) {
  const auto items = Items(12, 12);
  const MenuLayout layout{5, 3, 2, 10, 21};
  struct Case {
    int start;
    KeyCode key;
    int expected;
    MenuStep step;
  };
  // With 5 rows to a column, Left and Right move by 5 and stop at the ends: 9 goes to 12, not 14,
  // and 3 goes to 1. At the ends Up and Down are ignored, yet Right on item 12 still asks for a
  // redraw. Keys other than the arrows end the menu and leave the item as it is.
  const Case cases[] = {
      {12, keys::Down, 12, MenuStep::kIgnore}, {1, keys::Up, 1, MenuStep::kIgnore},
      {9, keys::Right, 12, MenuStep::kRedraw}, {12, keys::Right, 12, MenuStep::kRedraw},
      {3, keys::Left, 1, MenuStep::kRedraw},   {8, keys::Left, 3, MenuStep::kRedraw},
      {4, keys::Down, 5, MenuStep::kRedraw},   {6, keys::Up, 5, MenuStep::kRedraw},
      {5, keys::F1, 5, MenuStep::kDone},       {5, 'Q', 5, MenuStep::kDone},
      {5, keys::Home, 5, MenuStep::kDone},     {5, keys::Esc, 5, MenuStep::kDone},
      {5, AltKey('1'), 5, MenuStep::kDone},    {5, keys::F11, 5, MenuStep::kDone},
      {5, keys::F12, 5, MenuStep::kDone},      {5, keys::ShiftTab, 5, MenuStep::kDone},
      {5, keys::AltOther, 5, MenuStep::kDone},
  };
  for (const Case& c : cases) {
    MenuState state{c.start, 1};
    EXPECT_EQ(HandleMenuKey(state, c.key, 12, layout), c.step) << c.start << " " << c.key;
    EXPECT_EQ(state.current, c.expected) << c.start << " " << c.key;
  }
}

TEST_F(MenuTest, LongListScrollsByOneMenuColumn) {
  const auto items = Items(6, 8);
  term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  // Four items fit in 2 rows by 2 columns. The fourth Down reaches item 5, so items 1 and 2 leave
  // on the left and 5 and 6 enter on the right, with the bar at column 11 (8 wide plus a gap of
  // 2).
  const MenuChoice choice = MenuSelect(screen, items, 1, 0x1B, 0x70, {2, 2, 2, 5, 1});
  EXPECT_EQ(choice.item, 5);
  EXPECT_EQ(test::Trimmed(screen.grid(), 5), "Item 3    Item 5");
  EXPECT_EQ(test::Trimmed(screen.grid(), 6), "Item 4    Item 6");
  EXPECT_EQ(screen.grid().At(5, 11).attr, 0x70);
}

TEST_F(MenuTest, IgnoredArrowDoesNotRedraw) {
  // Up on the first item and Down on the last: an "X" painted over the bar
  // while the menu waits survives them, and a real move paints it over.
  const auto items = Items(2, 8);
  const MenuLayout layout{2, 1, 1, 5, 1};
  auto paintX = [&] { screen.PrintAt("X", 5, 1, 0x07); };
  term.AtNextKey(paintX);
  term.Press(keys::Up);
  term.AtNextKey([&] { EXPECT_EQ(screen.grid().At(5, 1).ch, 'X') << "redrawn after Up"; });
  term.Press(keys::Down);  // a move: the menu is drawn again
  term.AtNextKey([&] {
    EXPECT_EQ(screen.grid().At(5, 1).ch, 'I');
    paintX();
  });
  term.Press(keys::Down);
  term.Press(keys::Enter);
  const MenuChoice choice = MenuSelect(screen, items, 1, 0x1B, 0x70, layout);
  EXPECT_EQ(choice.item, 2);
  EXPECT_EQ(screen.grid().At(5, 1).ch, 'X') << "redrawn after Down on the last item";
  // An empty queue shows that the callbacks, and the checks inside them, really ran.
  EXPECT_EQ(term.KeysLeft(), 0u);
}

// One editing session. The length of the initial text is the field's width, and the keys must end
// with Enter or Esc, on which the editor returns. The name becomes part of the test's name, so it
// has to be unique and free of spaces.
struct FieldCase {
  const char* name;
  std::string initial;
  std::vector<KeyCode> keys;
  std::string expected;
  int cursorCol;  // where the cursor is at the end, field at column 10
  friend void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }
};

class FieldEditorTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldEditorTest, EditsInPlace) {
  const FieldCase& c = GetParam();
  MemoryTerminal term;
  Screen screen(term);
  for (KeyCode k : c.keys) term.Press(k);
  std::string buffer = c.initial;
  // The field begins wherever the cursor stands, so the cursor must be placed before EditField is
  // called.
  screen.LocateCursor(3, 10);
  EditField(screen, buffer, 0x70);
  EXPECT_EQ(buffer, c.expected);
  EXPECT_EQ(screen.cursor().col, c.cursorCol);
  EXPECT_TRUE(screen.cursor().visible);
  EXPECT_EQ(screen.grid().At(3, 10).attr, 0x70);
}

// Typing replaces the character under the cursor and moves right, but not past the last cell: in a
// field of 3, A, B and C fill columns 10 to 12, then D and E each replace the C, giving ABE.
// Backspace moves left without erasing, so AB stays and the cursor ends on column 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldEditorTest,
    ::testing::Values(
        FieldCase{
            "OverflowKeepsReplacingLast", "   ", {'A', 'B', 'C', 'D', 'E', keys::Enter}, "ABE", 12},
        FieldCase{"BackspaceOnlyMoves", "   ", {'A', 'B', keys::Backspace, keys::Enter}, "AB ", 11},
        FieldCase{"BackspaceAtStart", "xyz", {keys::Backspace, keys::Esc}, "xyz", 10},
        FieldCase{"EscAtOnce", "abc", {keys::Esc}, "abc", 10},
        FieldCase{"ExtendedKeysIgnored",
                  "abc",
                  {keys::Up, keys::Down, keys::Home, keys::F1, 'Z', keys::Enter},
                  "Zbc",
                  11},
        FieldCase{
            "AltAndPcOnlyKeysIgnored",
            "abc",
            {AltKey('1'), keys::F11, keys::F12, keys::ShiftTab, keys::AltOther, 'Z', keys::Enter},
            "Zbc",
            11},
        FieldCase{"RightStopsAtLast",
                  "abc",
                  {keys::Right, keys::Right, keys::Right, '!', keys::Enter},
                  "ab!",
                  12},
        FieldCase{"TabIsStored", "ab", {keys::Tab, keys::Enter}, "\tb", 11}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldEditorTest, ZeroWidthReturnsAtOnceWithoutCursor) {
  MemoryTerminal term;
  Screen screen(term);
  std::string buffer;
  // No key is queued, so the editor has to return without waiting for one.
  EditField(screen, buffer, 0x70);
  EXPECT_FALSE(screen.cursor().visible);
}

}  // namespace
}  // namespace librix
