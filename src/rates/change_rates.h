// The Change Rates screen: choose the default rate, edit rates A to E.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rates/rate_table.h"
#include "run/services.h"

namespace librix {

// The 6-character charge text of a rate: whole dollars right-aligned in 3
// characters, a point and two digits of cents (1280 gives " 12.80"). A charge
// outside -99.99 to 999.99 dollars keeps its last 5 characters behind "%".
std::string ChargeText(int32_t centsPerHour);

// The cents per hour that an edited charge text stands for: the text with
// "00" behind it, cut to two digits after its first point, read as a number
// (" 15.5 " gives 155, "   12 " gives 1200).
int32_t ParseCharge(std::string_view text);

// Shows the five rates with the default's check mark, and lets the user pick
// another default or edit a rate until Done or Esc; leaving refreshes slot 0
// and the working rate.
void ChangeRatesScreen(Services& run, RateTable& rates, CurrentRate& current);

}  // namespace librix
