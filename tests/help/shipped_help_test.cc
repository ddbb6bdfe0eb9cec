// The help files that ship in samples/: LIBRIX.HLP as the Instructions screen
// pages it, LIBRIX.DOC as a printer gets it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "screen/keys.h"
#include "support/flow.h"

namespace librix {
namespace {

constexpr size_t kPageLines = 23;   // the rows 2 to 24 of one help page
constexpr size_t kHelpWidth = 70;   // shown from column 5, a margin to spare
constexpr size_t kPrintLines = 57;  // a page of the printable files
constexpr size_t kPrintWidth = 79;

std::string Shipped(const std::string& name) {
  std::ifstream in(std::string(LIBRIX_SOURCE_DIR) + "/samples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a file whose every line ends in CR LF; a failure names the
// first line that does not.
std::vector<std::string> CrLfLines(const std::string& bytes, const std::string& name) {
  std::vector<std::string> lines = test::CrLfLines(bytes);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find_first_of("\r\n") != std::string::npos || lines[i].ends_with(test::kNoCrLf)) {
      ADD_FAILURE() << name << " line " << i + 1 << " does not end in CR LF";
      lines.resize(i);
      break;
    }
  }
  return lines;
}

std::string PageMark(size_t page, size_t pages) {
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

TEST(ShippedHelpTest, HelpFileShowsAsWholePagesOfTwentyThreeLines) {
  const std::string bytes = Shipped("LIBRIX.HLP");
  const std::vector<std::string> lines = CrLfLines(bytes, "LIBRIX.HLP");
  ASSERT_GE(lines.size(), kPageLines);
  ASSERT_EQ(lines.size() % kPageLines, 0u) << "every page is whole";
  const size_t pages = lines.size() / kPageLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), kHelpWidth) << "line " << i + 1;
    // The reader drops a 0x1A that ends a line, as the DOS end-of-file mark.
    EXPECT_TRUE(lines[i].empty() || lines[i].back() != '\x1A') << "line " << i + 1;
  }

  // F1, then a key on every page: each page fills rows 2 to 24 with its 23
  // lines from column 5, and the key on the last one returns to the menu.
  test::Flow f;
  f.dir.Write("A.CAT", test::OneEntryCatalog());
  f.dir.Write("LIBRIX.HLP", bytes);
  f.term.RecordScreens(true);
  f.term.Press(keys::F1);
  for (size_t p = 0; p < pages; ++p) f.term.Press(keys::Enter);
  f.Run();
  ASSERT_TRUE(f.scriptEnded);
  const auto& screens = f.term.ScreensAtKeys();
  ASSERT_EQ(screens.size(), pages + 1) << "the menu, then one screen per page";
  for (size_t p = 0; p < pages; ++p) {
    const Grid& page = screens[p + 1];
    for (size_t i = 0; i < kPageLines; ++i) {
      const int row = static_cast<int>(i) + 2;
      std::string want = "    " + lines[p * kPageLines + i];
      want.resize(kScreenCols, ' ');
      EXPECT_EQ(page.RowBytes(row), want) << "page " << p + 1 << " row " << row;
    }
    EXPECT_NE(page.RowText(2).find(PageMark(p + 1, pages)), std::string::npos) << "page " << p + 1;
  }
  EXPECT_EQ(f.Text(10, 32, 4), "Exit") << "back on the main menu";

  // Esc on the second page leaves at once.
  test::Flow g;
  g.dir.Write("A.CAT", test::OneEntryCatalog());
  g.dir.Write("LIBRIX.HLP", bytes);
  g.term.RecordScreens(true);
  g.term.Press({keys::F1, keys::Enter, keys::Esc});
  g.Run();
  ASSERT_TRUE(g.scriptEnded);
  ASSERT_EQ(g.term.ScreensAtKeys().size(), 3u);
  EXPECT_NE(g.term.ScreensAtKeys()[2].RowText(2).find(PageMark(2, pages)), std::string::npos);
  EXPECT_EQ(g.Text(10, 32, 4), "Exit");
}

TEST(ShippedHelpTest, ManualIsPagedForAPrinter) {
  const std::vector<std::string> lines = CrLfLines(Shipped("LIBRIX.DOC"), "LIBRIX.DOC");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "\f") << "the last page is ended by a form feed too";
  // Pages as the marked-entries files have them: a title line with the page
  // number, a blank line, at most 57 lines in all, then a form-feed line.
  size_t page = 0;
  size_t onPage = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line == "\f") {
      EXPECT_GT(onPage, 2u) << "page " << page << " is empty";
      onPage = 0;
      continue;
    }
    if (onPage == 0) {
      ++page;
      const std::string number = "Page  " + std::to_string(page);
      EXPECT_EQ(line.rfind("LIBRIX   ", 0), 0u) << "line " << i + 1;
      EXPECT_EQ(line.substr(line.size() - number.size()), number) << "line " << i + 1;
      ASSERT_LT(i + 1, lines.size());
      EXPECT_EQ(lines[i + 1], "") << "line " << i + 2;
    }
    ++onPage;
    EXPECT_LE(onPage, kPrintLines) << "page " << page;
    EXPECT_LE(line.size(), kPrintWidth) << "line " << i + 1;
    EXPECT_EQ(line.find('\f'), std::string::npos) << "line " << i + 1;
  }
  EXPECT_GE(page, 10u) << "the complete manual";
}

}  // namespace
}  // namespace librix
