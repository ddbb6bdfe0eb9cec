// The run state shared across the subsystems: one object, passed by
// reference, each subsystem owning its part.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "catalog/search_spec.h"
#include "platform/platform.h"
#include "run/marked_items.h"
#include "run/rate_table.h"
#include "screen/attributes.h"
#include "screen/screen.h"

namespace librix {

constexpr int kMaxCatalogs = 20;
constexpr int kHelpLines = 23;

// The risky steps of the run, by the number the DOS error report shows.
enum class ProgramLocation : int16_t {
  kLoadRates = 0,         // loading the rate table from "LIBRIX.CNF" at start-up
  kCountCatalogs = 1,     // counting the "*.CAT" files
  kReadCatalogNames = 2,  // reading the names of the "*.CAT" files
  kCatalogEntry = 3,      // reading a catalog file's directory entry
  kSaveIndex = 4,         // saving a newly built index file
  kSaveMarks = 5,         // saving the marked-items files
  kLoadIndex = 6,         // loading an index file for a search
  kIndexHeader = 7,       // reading the header of an existing index file at start-up
  kSeekEntry = 8,         // positioning in the catalog while showing an entry
  kReadEntry = 9,         // reading from the catalog while showing an entry
  kSaveIndicator = 10,    // saving the header-only index file when memory is too small
  kReadHelp = 11,         // reading a line of the help file
  kOpenCatalog = 12,      // opening the catalog file for a search
  kCloseCatalog = 13,     // closing the catalog file after a search
  kSaveRates = 99,        // saving the rate table to "LIBRIX.CNF" at exit
};

// A location as the report shows it: its number.
inline std::ostream& operator<<(std::ostream& out, ProgramLocation loc) {
  return out << static_cast<int>(loc);
}

// How the last risky step went. Every file, directory or disk operation sets
// ErrorCode; the step records its ProgramLoc; an error sets FatalError, which
// stays set for the rest of the run.
struct ErrorState {
  DosError ErrorCode = 0;
  ProgramLocation ProgramLoc = ProgramLocation::kLoadRates;
  bool FatalError = false;
};

struct Context {
  Context(Screen& s, Platform& p) : screen(s), platform(p) {}

  Screen& screen;
  Platform& platform;

  // Settings fixed at start-up.
  AttributeRoles attr = ColourScheme();
  int16_t EntryLimit = 0;
  bool helpFileMode = false;  // the help file is shown, until reading it fails
  // The help file: "LIBRIX.HLP" of the catalog directory, or the copy
  // installed with the program (an absolute path) when there is none there.
  std::string helpFile;
  // Passes look at the catalog's bytes before cutting lines: a text search
  // for its text, an index build beyond the entry limit for the header lines
  // it counts (off: every line is read, the pass they are compared with).
  bool textFirst = true;

  ErrorState err;
  FailureNote failure;  // the file and the system's reason behind the error that set FatalError
  bool beepRequested = false;  // set by a warning, consumed by the next pause

  std::vector<CatalogSlot> catalogs;
  CatalogIndex index;  // the index of the catalog built or loaded last

  SearchSpec search;

  RateTable rates;
  CurrentRate currentRate;

  MarksState marks;

  // Why start-up went straight to the exit sequence without an error: no
  // catalogs, or too many. The run then ends with status 1 all the same.
  std::string endNotice;

  // The instructions page as it was last filled: the built-in text until the
  // help file is read. After a failed read, later screens show it as it was
  // left.
  std::array<std::string, kHelpLines> helpPage;
};

// The error check after a risky step: records `loc`, and on an error sets
// FatalError. True when the step succeeded.
bool CheckStep(Context& ctx, ProgramLocation loc, DosError error);

}  // namespace librix
