// EntryMatches over decorated records: text containment and thresholds.
#include "catalog/matching.h"

#include <gtest/gtest.h>

#include <random>

#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "support/catalog_entry.h"

namespace librix {
namespace {

std::string Slot(std::string text) {
  text.resize(kSlotWidth, ' ');
  return text;
}

// A sequential-search record of catalog UTILS with the given figures,
// decorated as the search decorates it.
CatalogRecord Record(int library, int size, int count, int16_t weeks, const char* keywords) {
  CatalogRecord r;
  r.Slot(1) = Slot(test::HeaderLine("[70000,1001]", library));
  r.Slot(2) = Slot(test::FileLine("ATO68B.EXE/Bin", size, count, "26-Oct-91"));
  r.Slot(5) = Slot(test::KeywordLine(keywords));
  r.weeksOld = weeks;
  r.avgPerWeek = AveragePerWeek(count, weeks);
  DecorateEntry("UTILS", r);
  return r;
}

TEST(MatchingTest, Cases) {
  struct Case {
    int16_t field;
    const char* text;
    CatalogRecord record;
    bool match;
  };
  const CatalogRecord plain = Record(1, 133248, 3909, 20, "MODEM HAYES");
  const Case cases[] = {
      {1, "..All..", CatalogRecord{}, true},  // View All: even an empty entry
      {2, "MODEM", plain, true},
      {2, "MODEM", Record(1, 1, 1, 1, "Modem"), false},  // no case folding
      {2, "K", Record(1, 1, 1, 1, "NONE"), true},        // the label's capital K
      {3, "ATO68B", plain, true},
      {3, "-OCT-", plain, false},
      {3, "26-Oct", plain, true},  // the date is in the file line
      {4, "70000", plain, true},
      {4, "UTILS", plain, true},  // the catalog name, decorated in
      {4, "195", plain, true},    // the average, decorated in
      {4, "Avg/Wk", plain, true},
      {5, "1", Record(12, 1, 1, 1, ""), true},  // containment
      {5, "12", Record(1, 1, 1, 1, ""), false},
      {5, "12", Record(2, 1, 1, 1, ""), false},
      {5, "12", Record(12, 1, 1, 1, ""), true},
      {5, "1234", Record(12, 1, 1, 1, ""), false},
      {12, "1 000", Record(1, 1, 1000, 1, ""), true},
      {12, "1 000", Record(1, 1, 999, 1, ""), false},
      {12, "1,000", Record(1, 1, 1, 1, ""), true},      // reads as 1
      {12, "abc", Record(1, 1, 0, 1, ""), true},        // reads as 0
      {9, "99999", Record(1, 1, 99999, 0, ""), true},   // the average against 32,767
      {11, "99999", Record(1, 1, 99999, 0, ""), true},  // the count against 99,999
      {11, "99998", Record(1, 1, 99999, 0, ""), false},
      {16, "100000", Record(1, 133248, 1, 1, ""), true},
      {16, "100000", Record(1, 99999, 1, 1, ""), false},
      {16, "100000", Record(1, 100000, 1, 1, ""), true},
      {15, "100000", Record(1, 100000, 1, 1, ""), true},
      {14, "5200", Record(1, 1, 1, 5200, ""), true},
      {13, "5199", Record(1, 1, 1, 5200, ""), false},
      {10, "100", Record(1, 1, 150, 0, ""), true},  // new: the average is the count
      {10, "100", Record(1, 1, 150, 2, ""), false},
      {9, "-40000", Record(1, 1, 0, 0, ""), false},
  };
  for (const Case& c : cases) {
    SearchSpec spec{c.field, c.text};
    EXPECT_EQ(EntryMatches(spec, c.record), c.match) << c.field << " " << c.text;
  }
}

TEST(MatchingTest, DecorationColumns) {
  CatalogRecord r;
  r.Slot(1) = Slot("[70000,1001]    Lib:  1    XXXXXXXXXX");
  r.avgPerWeek = 12345;
  r.weeksOld = 20;
  DecorateEntry("ABC", r);
  EXPECT_EQ(r.Slot(1).substr(27, 10), "ABCXXXXXXX");  // only the name's own columns
  EXPECT_EQ(r.Slot(1).substr(61, 11), "Avg/Wk:2345");
  EXPECT_EQ(r.avgPerWeek, 12345);  // the test still uses the whole value...
  EXPECT_EQ(r.Slot(2).substr(64, 8), "Wks:  20");
  EXPECT_EQ(r.Slot(1).size(), 79u);
  r.avgPerWeek = 40000;
  DecorateEntry("ABC", r);
  EXPECT_EQ(r.avgPerWeek, 32767);  // ...up to the limit
}

TEST(MatchingTest, TextOccursAgreesWithFindOnEveryLengthAndPlace) {
  // The fast search must give exactly the answers of a plain find: random
  // texts over a small alphabet, so that near misses are common.
  std::mt19937 rng(7);
  const std::string alphabet = "ABZ Q";
  auto random = [&](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += alphabet[rng() % alphabet.size()];
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string in = random(rng() % 90);
    std::string text = random(1 + rng() % 6);
    if (round % 3 == 0 && !in.empty()) {  // a text that is there, at any place
      const size_t at = rng() % in.size();
      text = in.substr(at, 1 + rng() % (in.size() - at));
    }
    ASSERT_EQ(TextOccurs(text, in), in.find(text) != std::string::npos) << text << "|" << in;
  }
}

TEST(MatchingTest, FieldSearchAgreesWithFindOverManyFields) {
  // Fields of every width the index and the slots use, and others, laid out
  // as records with bytes between them: each field alone must be searched,
  // with the answers of a plain find, by Occurs and by FirstIn.
  std::mt19937 rng(11);
  const std::string alphabet = "ABZWQ E";
  auto random = [&](size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += alphabet[rng() % alphabet.size()];
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    const size_t width = 1 + rng() % 100;
    const size_t stride = width + rng() % 50;
    const int32_t count = 1 + static_cast<int32_t>(rng() % 12);
    std::string records = random(stride * static_cast<size_t>(count));
    std::string text = random(1 + rng() % 8);
    if (round % 4 == 0) text = random(1 + rng() % (width + 2));  // up to the whole field
    if (round % 3 == 0) {  // a text that is there, in one field at any place
      const size_t at = rng() % width;
      const size_t k = rng() % static_cast<size_t>(count);
      text = records.substr(k * stride + at, 1 + rng() % (width - at));
    }
    const FieldSearch search(text, width);
    int32_t expected = count;
    for (int32_t k = count - 1; k >= 0; --k) {
      const std::string field = records.substr(static_cast<size_t>(k) * stride, width);
      const bool found = field.find(text) != std::string::npos;
      ASSERT_EQ(search.Occurs(records.data() + static_cast<size_t>(k) * stride), found)
          << text << "|" << field;
      if (found) expected = k;
    }
    ASSERT_EQ(search.FirstIn(records.data(), stride, count), expected) << text << " " << width;
  }
}

}  // namespace
}  // namespace librix
