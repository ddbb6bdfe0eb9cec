// Day numbers, ages in weeks and averages per week.
#include "catalog/dates.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace librix {
namespace {

TEST(DatesTest, EntryWeeks) {
  const int32_t march15 = DayNumber(92, 3, 15);
  EXPECT_EQ(march15, 33654);
  struct Case {
    const char* date;
    int32_t reference;
    int16_t weeks;
  };
  const Case cases[] = {
      {"26-Oct-91", march15, 20},
      {"26-oct-91", march15, 20},  // lower-case month
      {"26-OCT-91", march15, 20},
      {"26-Okt-91", march15, 5200},           // not an English month
      {"15-Mar-92", march15, 0},              // same day
      {"12-Mar-92", march15, 0},              // 3 days
      {"11-Mar-92", march15, 1},              // 4 days
      {"04-Mar-92", march15, 2},              // 11 days
      {"20-Mar-92", march15, 0},              // after the catalog
      {"28-Feb-92", DayNumber(92, 3, 1), 0},  // one day: no leap day
      {"05-Jan-01", DayNumber(101, 1, 5), 5214},
      {"xx-Jan-xx", march15, 4808},  // unreadable digits read as 0
      {"01-Jan-00", DayNumber(2000, 1, 1), 32767},
      {"", march15, 5200},
  };
  for (const Case& c : cases) EXPECT_EQ(EntryWeeks(c.date, c.reference), c.weeks) << c.date;
}

// Every month is read, in any case; letters one away from a month (each
// pair below lands where the month is looked up) are no month.
TEST(DatesTest, EveryMonthAndItsNearMisses) {
  struct Case {
    const char* month;
    const char* nearMiss;
  };
  const Case cases[] = {{"Jan", "AAN"}, {"Feb", "AEB"}, {"Mar", "AAR"}, {"Apr", "ANR"},
                        {"May", "AAY"}, {"Jun", "AUN"}, {"Jul", "AUL"}, {"Aug", "AAG"},
                        {"Sep", "AEP"}, {"Oct", "ACT"}, {"Nov", "AOV"}, {"Dec", "AEC"}};
  for (int m = 1; m <= 12; ++m) {
    const Case& c = cases[m - 1];
    // Two weeks after the first of the month.
    const int32_t reference = DayNumber(92, m, 1) + 14;
    const std::string date = std::string("01-") + c.month + "-92";
    EXPECT_EQ(EntryWeeks(date, reference), 2) << date;
    std::string upper = date;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(EntryWeeks(upper, reference), 2) << upper;
    const std::string miss = std::string("01-") + c.nearMiss + "-92";
    EXPECT_EQ(EntryWeeks(miss, reference), 5200) << miss;
  }
}

TEST(DatesTest, AveragePerWeekAndTexts) {
  EXPECT_EQ(AveragePerWeek(3909, 20), 195);
  EXPECT_EQ(AveragePerWeek(5, 2), 3);
  EXPECT_EQ(AveragePerWeek(1, 4), 0);
  EXPECT_EQ(AveragePerWeek(2, 4), 1);
  EXPECT_EQ(AveragePerWeek(150, 0), 150);
  EXPECT_EQ(AveragePerWeek(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(AveragePerWeek(INT32_MAX, 3), 715827882);  // no overflow in the rounding
  EXPECT_EQ(WeeksText(20), "  20");
  EXPECT_EQ(WeeksText(12345), "2345");
  EXPECT_EQ(WeeksText(10005), "0005");
  EXPECT_EQ(WeeksText(0), "   0");
  EXPECT_EQ(WeeksText(-5), "  -5");
  EXPECT_EQ(AverageText(195), " 195");
}

}  // namespace
}  // namespace librix
