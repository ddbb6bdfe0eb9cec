// The Change Rates screen: choose the default rate, edit rates A to E.
#pragma once

#include "shell/context.h"

namespace librix {

void ChangeRatesScreen(Context& ctx);

}  // namespace librix
