// The day-number calendar of ages: every year 365 days from 1900, no leap days.
#pragma once

#include <cstdint>

namespace librix {

// Days of a date on that calendar; month 1 to 12.
int32_t DayNumber(int32_t yearsSince1900, int month, int32_t day);

}  // namespace librix
