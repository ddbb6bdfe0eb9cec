// A text in a field of fixed width, as the screens and the report files lay
// their columns out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace librix {

// `text` cut to `width` characters, or padded with blanks on the right.
inline std::string Fixed(std::string_view text, size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace librix
