// Entry display and browsing: an entry is decorated for display, shown on
// rows 9 to 22, marked with F2, and the key that leaves it tells the search
// and the visit what to do next.
#pragma once

#include <string>
#include <string_view>

#include "catalog/catalog_record.h"
#include "catalog/catalog_slot.h"
#include "shell/context.h"

namespace librix {

inline constexpr std::string_view KeyLine =
    " [ENTER]-Next Item   [ESC]-Quit   [F2]-Mark  [F3]-Continue Search   [HOME]-Top  ";

// One visit of a catalog, as its searches and the entry display see it.
struct CatalogVisit {
  explicit CatalogVisit(CatalogSlot& c) : catalog(c), baseName(c.baseName) {}

  CatalogSlot& catalog;
  std::string baseName;  // the name without ".CAT", as the directory has it
  bool indexed = false;  // the search now running goes through the index

  // Set only by HandleBrowseKey; cleared at the start of every cycle.
  bool RestartSearch = false;  // Home: the same search again from the top
  bool BackToOptions = false;  // Esc: the SEARCH OPTIONS menu again
  bool StopSearch = false;     // the key at an entry ended the search
  bool instructionsShown = false;  // F1 at an entry: the visit ends afterwards

  bool entryRowsUsed = false;  // rows 9 to 22 hold an entry that was shown
};

// Writes the library label, the catalog's name, the average per week and the
// weeks into slots 1 and 2, in place; limits both figures to 32,767 first.
void DecorateEntry(const CatalogVisit& visit, CatalogRecord& record);

// Shows a matching entry with the key line and waits; F2 marks it (as often
// as pressed) and waits again. Returns with the leaving key in LastKey. An
// indexed search reads the entry's text into the record before calling this.
void ShowEntry(Context& ctx, CatalogVisit& visit, CatalogRecord& record);

// Turns LastKey into the visit flags: Esc, F9, F8, F1 and Home stop the
// search; F1 shows the instructions first. Any other key lets it go on.
void HandleBrowseKey(Context& ctx, CatalogVisit& visit);

}  // namespace librix
