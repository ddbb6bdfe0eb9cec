#include "catalog/dates.h"

#include <array>

namespace librix {

int32_t DayNumber(int32_t yearsSince1900, int month, int32_t day) {
  static constexpr std::array<int32_t, 13> kDaysBefore = {0,   31,  59,  90,  120, 151, 181,
                                                          212, 243, 273, 304, 334, 365};
  return yearsSince1900 * 365 + kDaysBefore[month - 1] + day;
}

}  // namespace librix
