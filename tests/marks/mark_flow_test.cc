// Marking through the real searches: F2 at entries shown by a sequential and
// by an indexed search, then the files at the end of the run.
#include <gtest/gtest.h>

#include "support/catalog_entry.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::CrLf;
using test::Flow;

// Two entries; the first of library 1, the second of library 12.
const std::string kCatalog = CrLf({
    "Library catalog",
    "",
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : AUTOSIG Version 6.8b",
    "  Keywords: ATO AUTOSIG MODEM",
    "",
    "  AUTOSIG executable.",
    "",
    "[71111,2222]    Lib: 12",
    "ZMOD30.EXE/Bin  Bytes:  40000, Count:40000, 18-Feb-92",
    "",
    "  Title   : Zmodem driver",
    "  Keywords: ZMODEM",
});

void ChooseCatalog(Flow& f, int n) {
  for (int i = 0; i < 3 + n; ++i) f.term.Press(keys::Down);
  f.term.Press(keys::Enter);
}

// The 64-byte records of RIDEDIZU.CUR.
std::vector<std::string> Records(const std::string& cur) {
  std::vector<std::string> records;
  for (size_t i = 0; i + 64 <= cur.size(); i += 64) records.push_back(cur.substr(i, 64));
  return records;
}

int Int16At(const std::string& record, size_t offset) {
  return static_cast<int16_t>(static_cast<uint8_t>(record[offset]) |
                              (static_cast<uint8_t>(record[offset + 1]) << 8));
}

TEST(MarkFlowTest, MarksFromSequentialAndIndexedSearchesReachAllThreeFiles) {
  Flow f;
  // 2000 is searched sequentially (its index is too large for memory); the
  // name would turn library 1 into 12000 if the library were read past its columns.
  f.dir.Write("2000.CAT", kCatalog);
  test::WriteTooLargeIndex(f.dir, "2000.CAT");
  f.dir.Write("INDEXED.CAT", kCatalog);  // its first visit builds the index
  f.dir.SetTime("2000.CAT", 1992, 3, 15);
  f.dir.SetTime("INDEXED.CAT", 1992, 3, 15);

  ChooseCatalog(f, 1);
  f.term.Press(keys::Enter);                        // View All
  f.term.Press({keys::F2, keys::Enter, keys::F2});  // both entries
  f.term.Press(keys::F8);                           // the main menu
  ChooseCatalog(f, 2);
  f.term.Press(keys::Enter);  // the index result screen
  f.term.Press(keys::Down);
  f.term.Press(keys::Enter);  // Keyword
  f.term.Type("zmodem");
  f.term.Press(keys::Enter);
  f.term.Press({keys::F2, keys::F9});  // mark, then end the run
  f.Run();
  ASSERT_TRUE(f.scriptEnded);  // waiting at the print options
  EXPECT_EQ(f.Row(9), "     3 Items saved.");

  const std::vector<std::string> items = Records(f.dir.Read("RIDEDIZU.CUR"));
  ASSERT_EQ(items.size(), 3u);
  // Sorted by catalog, library and file name.
  EXPECT_EQ(items[0].substr(0, 20), "2000     1ATO68B.EXE");
  EXPECT_EQ(items[1].substr(0, 20), "2000    12ZMOD30.EXE");
  EXPECT_EQ(items[2].substr(0, 20), "INDEXED 12ZMOD30.EXE");
  EXPECT_EQ(Int16At(items[0], 50), 1);  // sequence in marking order
  EXPECT_EQ(Int16At(items[1], 50), 2);
  EXPECT_EQ(Int16At(items[2], 50), 3);
  EXPECT_EQ(Int16At(items[1], 56), 32767);  // 40000 downloads kept as the largest 16-bit count
  EXPECT_EQ(items[2].substr(35, 9), "18-Feb-92");  // the indexed display's date

  // The description file keeps marking order, each header line numbered at column 74.
  std::vector<std::string> headers;
  const std::string des = f.dir.Read("RIDEDIZU.DES");
  for (const std::string& line : test::CrLfLines(des)) {
    if (line.starts_with("[")) headers.push_back(line);
  }
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[0].substr(0, 32), "[70000,1001]    Lib:  1    2000 ");
  EXPECT_EQ(headers[1].substr(0, 32), "[71111,2222]    Lib: 12    2000 ");
  EXPECT_EQ(headers[2].substr(0, 35), "[71111,2222]    Lib:12     INDEXED ");
  EXPECT_EQ(headers[0].substr(73), "[ 1]  ");
  EXPECT_EQ(headers[2].substr(73), "[ 3]  ");
  const std::string txt = f.dir.Read("RIDEDIZU.TXT");
  EXPECT_NE(txt.find("\r\n Total   3 "), std::string::npos);
}

// The library of a marked item is the last two characters of the number in
// 3 columns: the same two characters whichever search showed the entry.
TEST(MarkFlowTest, TheLibraryIsTheSameInBothSearches) {
  struct Case {
    std::string column;  // the header line from column 21
    std::string library;
  };
  for (const Case& c : {Case{"  0", " 0"}, Case{"  1", " 1"}, Case{" 12", "12"}, Case{"123", "23"},
                        Case{"1234", "34"}}) {
    for (const bool indexed : {false, true}) {
      const std::string what = c.column + (indexed ? ", indexed" : ", sequential");
      Flow f;
      f.dir.Write("A.CAT", CrLf({test::HeaderLine("[70000,1001]", c.column),
                                 "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91", "",
                                 "  Title   : AUTOSIG"}));
      if (!indexed) test::WriteTooLargeIndex(f.dir, "A.CAT");
      ChooseCatalog(f, 1);
      if (indexed) f.term.Press(keys::Enter);  // the index result screen
      f.term.Press(keys::Enter);               // View All
      f.term.Press({keys::F2, keys::F9});
      f.Run();
      ASSERT_TRUE(f.scriptEnded) << what;
      const std::vector<std::string> items = Records(f.dir.Read("RIDEDIZU.CUR"));
      ASSERT_EQ(items.size(), 1u) << what;
      EXPECT_EQ(items[0].substr(8, 2), c.library) << what;
      EXPECT_NE(f.dir.Read("RIDEDIZU.TXT").find("\r\nA        " + c.library + " ATO68B.EXE"),
                std::string::npos)
          << what;
    }
  }
}

}  // namespace
}  // namespace librix
