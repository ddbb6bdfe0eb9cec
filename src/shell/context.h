// The run state shared across the subsystems: one object, passed by
// reference, each subsystem owning its part.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "marks/marked_list.h"
#include "platform/platform.h"
#include "rates/rate_table.h"
#include "screen/attributes.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "search/last_search.h"

namespace librix {

constexpr int kMaxCatalogs = 20;
constexpr int kHelpLines = 23;
constexpr int kMessageWidth = 54;

// How the last risky step went. Every file, directory or disk operation sets
// ErrorCode; the step records its ProgramLoc; an error sets FatalError, which
// stays set for the rest of the run.
struct ErrorState {
  DosError ErrorCode = 0;
  int16_t ProgramLoc = 0;
  bool FatalError = false;
};

struct Context {
  Context(Screen& s, Platform& p) : screen(s), platform(p) {}

  Screen& screen;
  Platform& platform;

  // Settings fixed at start-up.
  AttributeRoles attr = ColourScheme();
  bool monochrome = false;
  bool helpFileMode = false;
  LocalTime startTime;
  int16_t EntryLimit = 0;
  std::string entryLimitText;  // FormatNumber(EntryLimit, 6)

  ErrorState err;
  FailureNote failure;  // the file and the system's reason behind the error that set FatalError
  bool beepRequested = false;  // set by a warning, consumed by the next pause

  std::vector<CatalogSlot> catalogs;
  CatalogIndex index;  // the index of the catalog built or loaded last
  std::vector<std::string> menuItems;  // the main menu: 4 fixed items, then the catalogs

  // Why start-up went straight to the exit sequence without an error: no
  // catalogs, or too many. The run then ends with status 1 all the same.
  std::string endNotice;

  SearchSpec search;
  KeyCode LastKey = 0;
  bool ExitRequested = false;

  RateTable rates;
  CurrentRate currentRate;

  MarksState marks;

  std::array<std::string, kHelpLines> helpPage;
};

// The error check after a risky step: records `loc`, and on an error sets
// FatalError. True when the step succeeded.
bool CheckStep(Context& ctx, int16_t loc, DosError error);

}  // namespace librix
