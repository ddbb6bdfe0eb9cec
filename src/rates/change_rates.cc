#include "rates/change_rates.h"

// Placeholder until the screen is built.
namespace librix {

void ChangeRatesScreen(Context&) {}

}  // namespace librix
