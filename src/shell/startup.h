// Start-up: every setting, the rate table, the entry limit, the title and the
// catalog list. Leaves FatalError set when a step failed.
#pragma once

#include <string>
#include <vector>

#include "shell/run.h"

namespace librix {

// The result of start-up: go on to the main menu, or straight to the exit
// sequence (after an error, or when there are no or too many catalogs).
enum class StartupResult { kMainMenu, kExit };

StartupResult StartUp(Context& ctx, const RunOptions& options);

// The index limit for `freeMemory` bytes: room for the marked items and a
// reserve taken off, divided by the index entry size, within 0 to 32766.
int16_t ComputeEntryLimit(int64_t freeMemory);

}  // namespace librix
