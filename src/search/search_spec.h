// The search last specified: it belongs to the whole run, so CONTINUE SAME
// repeats it in whatever catalog is visited.
#pragma once

#include <cstdint>
#include <string>

namespace librix {

inline constexpr const char* kAllText = "..All..";

struct SearchSpec {
  int16_t SearchField = 1;             // the chosen search option, 1 = View All
  std::string SearchText = kAllText;   // upper-cased and trimmed, or "..All.."
};

}  // namespace librix
