/*
 * Brings a typed search text into the form that is kept.
 */
#include "catalog/search_spec.h"

namespace librix {

std::string SearchTextFromTyped(std::string_view typed) {
  const size_t first = typed.find_first_not_of(' ');
  // Empty or all blanks; past this test `last` is sure to be found.
  if (first == std::string_view::npos) return {};
  const size_t last = typed.find_last_not_of(' ');
  std::string text(typed.substr(first, last - first + 1));
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace librix
