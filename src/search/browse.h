// Entry display and browsing: a matching entry is shown on rows 9 to 22,
// marked with F2, and the key that leaves it tells the search and the visit
// what to do next.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/catalog_record.h"
#include "catalog/catalog_slot.h"
#include "search/context.h"

namespace librix {

inline constexpr std::string_view KeyLine =
    " [ENTER]-Next Item   [ESC]-Quit   [F2]-Mark  [F3]-Continue Search   [HOME]-Top  ";

// How a search moves on to the next entry.
enum class SearchMode {
  kTestEach,  // every following entry is tested, only matching ones shown (F3, and at the start)
  kShowNext,  // the very next entry is shown untested (Enter, or any key without a meaning)
};

// One visit of a catalog, as its searches and the entry display see it.
struct CatalogVisit {
  explicit CatalogVisit(CatalogSlot& c) : catalog(c) {}

  CatalogSlot& catalog;
  bool indexed = false;  // the search now running goes through the index
  SearchMode mode = SearchMode::kTestEach;

  // What the visit's rows show while a search runs, for drawing them again.
  bool fromMenu = false;       // this search was chosen in the menu: rows 4 and 5 explain marks
  int16_t shownOption = 0;     // the option row 24 names (chosen last in this visit), or 0
  std::string_view passLabel;  // row 24's label of the search that ran last, or none
};

// What the key that left a shown entry asks for.
enum class BrowseOutcome {
  kNextUntested,   // any key without a meaning of its own, Enter included
  kNextMatching,   // F3: the search goes on and tests every following entry
  kRestart,        // Home: the same search again from the first entry, no menu
  kBackToOptions,  // Esc: the SEARCH OPTIONS menu again
  kMainMenu,       // F8, or F1 after the instructions: the visit ends
  kExitRun,        // F9: the visit ends, then the run
};

// Shows a matching entry with the key line and waits; F2 marks it (as often
// as pressed) and waits again. Returns what the leaving key asks for; F1
// shows the instructions at once. An indexed search reads the entry's text
// into the record before calling this.
BrowseOutcome ShowEntry(Context& ctx, CatalogVisit& visit, CatalogRecord& record);

// The meaning of a key that left an entry: Esc, F9, F8, F1 and Home stop the
// search (F1 after the instructions screen, function_keys.h); F3 and every
// other key let it go on.
BrowseOutcome HandleBrowseKey(Context& ctx, KeyCode key);

// Whether the search goes on after `outcome`; if so, the visit's mode is the
// one the outcome asks for.
bool GoesOn(BrowseOutcome outcome, CatalogVisit& visit);

}  // namespace librix
