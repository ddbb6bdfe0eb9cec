// Every kind of search, as data: what SEARCH OPTIONS calls it, librix-query's
// option for it, what of an entry it reads and how it decides, and whether
// an index can answer it. Matching, the passes' early tests, the text-first
// choice, the SEARCH OPTIONS menu and librix-query's criteria all read this
// table; a new kind is a row of it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "catalog/entry_layout.h"

namespace librix {

// Search fields, numbered as the SEARCH OPTIONS menu has them (the value of
// SearchSpec::SearchField). 6 to 8 are the visit's own items, no search.
namespace field {
constexpr int16_t kViewAll = 1, kKeyword = 2, kFileName = 3, kUserId = 4, kLibrary = 5,
                  kContinueSame = 6, kQuit = 7, kSeparator = 8, kAvgAtMost = 9, kAvgAtLeast = 10,
                  kCountAtMost = 11, kCountAtLeast = 12, kWeeksAtMost = 13, kWeeksAtLeast = 14,
                  kSizeAtMost = 15, kSizeAtLeast = 16;
// librix-query's own kinds, after the menu's items.
constexpr int16_t kTitle = 17, kDescription = 18, kAnyLine = 19;
}  // namespace field

// How a kind decides.
enum class KindTest : uint8_t {
  kEvery,    // every entry (View All)
  kText,     // the search text occurs in the span, byte for byte
  kAtMost,   // the figure is at most the number the text reads as
  kAtLeast,  // the figure is at least that number
};

// The figure a threshold compares.
enum class Figure : uint8_t {
  kNone,
  kAverage,  // downloads per week, from the count and the weeks; 16 bits
  kCount,    // 32 bits
  kWeeks,    // 16 bits
  kSize,     // 32 bits
};

// What a text kind reads: a slot's columns, or the entry's own lines whole
// (librix-query's kinds, which the slots' 14 lines of 79 columns cannot
// answer: neither librix's test of a record nor an index record can).
enum class Reach : uint8_t {
  kSlot,         // the span of the slot, as the search of librix tests it
  kTitle,        // the title, after its label, without blanks at either end
  kDescription,  // each description line, without its indent and trailing blanks
  kEveryLine,    // each of the entry's lines as the catalog has them, header and file line too
};

struct SearchKind {
  // Its SEARCH OPTIONS item; a kind of librix-query alone has a number
  // after the menu's last item.
  int16_t field;
  std::string_view optionText;   // that item's text, also row 24's label; empty: not in the menu
  std::string_view queryOption;  // librix-query's long option; empty when it has none
  // What librix-query's help says of it; a threshold pair's line is the
  // at-least row's, naming its at-most partner too.
  std::string_view queryHelp;
  KindTest test;
  int slot;           // the slot it reads (after the decoration); 0 for none
  layout::Span span;  // the columns of that slot it reads
  Figure figure;      // a threshold's figure, read from the span
  // The slot that alone decides the test, in columns the decoration leaves
  // alone, so that the test can be asked as soon as that line is stored; 0:
  // none.
  int decidingSlot;
  // Whether the span takes in columns the decoration writes: such a text
  // search can be looked for in the raw bytes only when DecorationCanHold
  // says none of its places can reach into them.
  bool decorated;
  // Whether an entry made from an index record holds what the test reads,
  // so that an indexed search can answer it.
  bool indexed;
  Reach reach;  // kSlot for every kind but a text kind of librix-query alone
};

// Every kind, in SEARCH OPTIONS order.
std::span<const SearchKind> SearchKinds();

// The kind chosen by SEARCH OPTIONS item `searchField`; nullptr for an item
// that is no search (CONTINUE SAME, Quit, the separator) and for any other
// number.
const SearchKind* FindSearchKind(int16_t searchField);

// Whether an indexed search can answer a search of `searchField`.
bool IndexCanAnswer(int16_t searchField);

}  // namespace librix
