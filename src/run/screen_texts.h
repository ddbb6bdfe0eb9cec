// Texts that several screens show in the same place.
#pragma once

#include <array>
#include <string_view>

namespace librix {

// Row 2 of the main menu and of a catalog visit.
inline constexpr std::string_view kFunctionKeyLine =
    "             [F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program";

// Rows 4 and 5 of a visit once a search option is chosen, and of the exit
// sequence while the marked items are written.
inline constexpr std::array<std::string_view, 2> kMarkExplanation = {
    "    The Mark option - [F2] - will generate two printable text files:",
    "    RIDEDIZU.TXT with header info, and RIDEDIZU.DES with full descriptions."};

namespace screen_texts_detail {
constexpr std::array<char, 77> RuleChars() {
  std::array<char, 77> rule{};
  for (size_t i = 0; i < rule.size(); ++i) rule[i] = i < 3 ? ' ' : '\xC4';
  return rule;
}
inline constexpr std::array<char, 77> kRuleChars = RuleChars();
}  // namespace screen_texts_detail

// Three blanks and 74 x 0xC4 (a horizontal line): under the head of the main
// menu and of a visit (row 8), above a shown entry's status line (row 23),
// and under the current line of the format sample.
inline constexpr std::string_view kRuleLine(screen_texts_detail::kRuleChars.data(),
                                            screen_texts_detail::kRuleChars.size());

}  // namespace librix
