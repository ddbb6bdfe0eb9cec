#include "catalog/dates.h"

#include <algorithm>
#include <array>

#include "catalog/numbers.h"

namespace librix {
namespace {

constexpr std::array<int32_t, 13> kDaysBefore = {0,   31,  59,  90,  120, 151, 181,
                                                 212, 243, 273, 304, 334, 365};
constexpr std::array<std::string_view, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Three letters as one number.
constexpr uint32_t Packed(char a, char b, char c) {
  return uint32_t{static_cast<unsigned char>(a)} | uint32_t{static_cast<unsigned char>(b)} << 8 |
         uint32_t{static_cast<unsigned char>(c)} << 16;
}

constexpr std::array<uint32_t, 12> kMonthCodes = [] {
  std::array<uint32_t, 12> codes{};
  for (size_t i = 0; i < codes.size(); ++i) {
    codes[i] = Packed(kMonthNames[i][0], kMonthNames[i][1], kMonthNames[i][2]);
  }
  return codes;
}();

// A hash that gives each month's letters a place of their own among 16: one
// multiplication names the only month three letters can be, and one
// comparison tells whether they are it.
constexpr uint32_t kMonthHash = 26576;
constexpr size_t MonthPlace(uint32_t code) {
  return static_cast<uint32_t>(code * kMonthHash) >> 28;
}

// The month number (1-12) at each place, 0 where none is.
constexpr std::array<uint8_t, 16> kMonthAt = [] {
  std::array<uint8_t, 16> at{};
  for (size_t i = 0; i < kMonthCodes.size(); ++i)
    at[MonthPlace(kMonthCodes[i])] = static_cast<uint8_t>(i + 1);
  return at;
}();
static_assert(
    [] {
      int months = 0;
      for (const uint8_t m : kMonthAt) months += m != 0 ? 1 : 0;
      return months == 12;
    }(),
    "every month has a place of its own");

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// month counts from 1: DayNumber(92, 3, 15) is 33580 + 59 + 15 = 33654.
int32_t DayNumber(int32_t yearsSince1900, int month, int32_t day) {
  return yearsSince1900 * 365 + kDaysBefore[month - 1] + day;
}

int16_t EntryWeeks(std::string_view dateText, int32_t referenceDay) {
  std::array<char, 9> date;
  date.fill(' ');
  std::copy_n(dateText.begin(), std::min<size_t>(dateText.size(), date.size()), date.begin());
  const uint32_t month = Packed(UpperAscii(date[3]), UpperAscii(date[4]), UpperAscii(date[5]));
  const int m = kMonthAt[MonthPlace(month)];
  if (m == 0 || kMonthCodes[static_cast<size_t>(m - 1)] != month) return kUnreadableMonthWeeks;
  const int64_t year = ReadNumber(std::string_view(date.data() + 7, 2));
  const int64_t day = ReadNumber(std::string_view(date.data(), 2));
  // Day and year are two characters each, so nothing here comes near 32 bits.
  const int64_t entryDay = year * 365 + kDaysBefore[m - 1] + day;
  const int64_t weeks = (int64_t{referenceDay} - entryDay + 3) / 7;
  return static_cast<int16_t>(std::clamp<int64_t>(weeks, 0, kShownLimit));
}

int32_t AveragePerWeek(int32_t count, int32_t weeks) {
  if (weeks < 1) return count;
  // Half the divisor rounds to nearest for positive counts: 5 over 2 weeks gives (5 + 1) / 2 = 3.
  // The sum is 64 bits wide so it cannot overflow.
  const int64_t average = (int64_t{count} + weeks / 2) / weeks;
  return static_cast<int32_t>(std::clamp<int64_t>(average, INT32_MIN, INT32_MAX));
}

void WeeksTextInto(std::span<char> out, int32_t weeks) {
  if (out.size() == 4 && weeks >= 0 && weeks <= kShownLimit) {
    // The usual case, once per entry and figure: the last four characters of
    // a 6-wide FormatNumber without building it.
    const bool wide = weeks >= 10000;
    // From 10000 up, zeros inside the number must show: 10007 becomes "0007", while 7 becomes
    // three blanks and "7".
    int32_t v = wide ? weeks % 10000 : weeks;
    for (int i = 3; i >= 0; --i) {
      out[static_cast<size_t>(i)] =
          (v != 0 || wide || i == 3) ? static_cast<char>('0' + v % 10) : ' ';
      v /= 10;
    }
    return;
  }
  // Any other value or width: at most four characters are written, and a longer out keeps its
  // remaining characters.
  std::array<char, 6> text;
  FormatNumberInto(text, weeks);
  std::copy_n(text.begin() + 2, std::min<size_t>(4, out.size()), out.begin());
}

std::string WeeksText(int32_t weeks) {
  std::string text(4, ' ');
  WeeksTextInto(text, weeks);
  return text;
}

std::string AverageText(int32_t average) { return WeeksText(average); }

}  // namespace librix
