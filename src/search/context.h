// The run state: the services every screen needs and each subsystem's own
// part, kept by the subsystem that owns it. It lives with the visit because
// the visit is the one screen that reaches every part (F2 marks with the
// working rate, F1 shows the instructions); the other screens take the
// services and the parts they use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "catalog/search_spec.h"
#include "help/instructions.h"
#include "marks/marked_items.h"
#include "rates/rate_table.h"
#include "run/services.h"

namespace librix {

constexpr int kMaxCatalogs = 20;

struct Context : Services {
  Context(Screen& s, Platform& p) : Services(s, p) {}

  // The catalogs and their searches.
  int16_t EntryLimit = 0;  // fixed at start-up
  // Passes look at the catalog's bytes before cutting lines: a text search
  // for its text, an index build beyond the entry limit for the header lines
  // it counts (off: every line is read, the pass they are compared with).
  bool textFirst = true;
  std::vector<CatalogSlot> catalogs;
  CatalogIndex index;  // the index of the catalog built or loaded last
  SearchSpec search;

  RateTable rates;
  CurrentRate currentRate;

  MarksState marks;

  HelpState help;

  // Why start-up went straight to the exit sequence without an error: no
  // catalogs, or too many. The run then ends with status 1 all the same.
  std::string endNotice;
};

}  // namespace librix
