// The search last specified: it belongs to the whole run, so CONTINUE SAME
// repeats it in whatever catalog is visited.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace librix {

inline constexpr const char* kAllText = "..All..";

struct SearchSpec {
  int16_t SearchField = 1;            // the chosen search option, 1 = View All
  std::string SearchText = kAllText;  // upper-cased and trimmed, or "..All.."
};

// What the search prompt keeps of a typed text: blanks removed at both ends,
// the letters a to z upper-cased, every other byte as it is.
std::string SearchTextFromTyped(std::string_view typed);

}  // namespace librix
