// The day-number calendar of ages: every year 365 days from 1900, no leap
// days. Ages are measured from the catalog file's own date, never from today.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace librix {

constexpr int16_t kUnreadableMonthWeeks = 5200;  // a hundred years of 52 weeks
constexpr int32_t kShownLimit = 32767;

// Days of a date on that calendar; month 1 to 12.
int32_t DayNumber(int32_t yearsSince1900, int month, int32_t day);

// Whole weeks (nearest, a half rounding up) from the entry's 9-character
// upload date "DD-Mon-YY" to the reference day, 0 to 32,767; 5,200 when the
// month letters are no English month name. The two-digit year is the years
// since 1900.
int16_t EntryWeeks(std::string_view dateText, int32_t referenceDay);

// Downloads per week, the nearest whole number with a half rounding up; an
// entry less than half a week old counts all its downloads as one week. Not
// yet limited to 32,767.
int32_t AveragePerWeek(int32_t count, int32_t weeks);

// The 4-character forms shown with an entry: the value right-aligned in 4
// for values up to 9,999, its last four characters beyond.
std::string WeeksText(int32_t weeks);
std::string AverageText(int32_t average);
// The same 4 characters written into `out` (size 4), without allocating.
void WeeksTextInto(std::span<char> out, int32_t weeks);

}  // namespace librix
