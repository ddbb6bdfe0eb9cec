// The in-memory terminal shows the grid it was last presented, in the layout
// the terminal had then, however often it is presented and whenever the view
// is looked at.
#include "screen/memory_terminal.h"

#include <gtest/gtest.h>

namespace librix {
namespace {

// `row1` in the title's columns, which the compact layout does not show.
Grid GridSaying(std::string_view row1, std::string_view row2) {
  Grid grid;
  grid.Write(row1, 1, 30, 0x07);
  grid.Write(row2, 2, 1, 0x07);
  return grid;
}

std::string Title(std::string_view text) { return std::string(29, ' ') + std::string(text); }

TEST(MemoryTerminalTest, ShowsTheLastGridPresentedInTheLayoutItHadThen) {
  MemoryTerminal term;
  EXPECT_TRUE(term.ShownView().empty()) << "nothing presented yet";

  term.Present(GridSaying("first", "row two"), {});
  ASSERT_EQ(term.ShownView().size(), 25u);
  EXPECT_EQ(term.ShownLines()[0], Title("first"));

  // Presented again, and a new size, before anything looked: the view is of
  // the later grid, in the layout it was presented in (a size counts from the
  // next Present on).
  term.Present(GridSaying("second", "row two"), {});
  term.Present(GridSaying("third", "row two"), {});
  term.SetSize(80, 24);
  EXPECT_EQ(term.ShownView().size(), 25u);
  EXPECT_EQ(term.ShownLines()[0], Title("third"));
  term.Present(GridSaying("fourth", "row two"), {});
  ASSERT_EQ(term.ShownView().size(), 24u);
  EXPECT_EQ(term.ShownLines()[0], "row two");

  // Too small: the request, and no lines of the grid.
  term.SetSize(40, 10);
  term.Present(GridSaying("fifth", "row two"), {});
  EXPECT_TRUE(term.ShownView().empty());
  EXPECT_EQ(term.ShownLines(), std::vector<std::string>{EnlargeRequest(40, 10).substr(0, 40)});
  term.SetSize(80, 25);
  EXPECT_TRUE(term.ShownView().empty()) << "until the next Present";
  term.Present(GridSaying("sixth", "row two"), {});
  EXPECT_EQ(term.ShownLines()[0], Title("sixth"));
}

}  // namespace
}  // namespace librix
