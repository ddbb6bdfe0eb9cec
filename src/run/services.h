// What every screen works with: the grid, the platform, the attribute roles
// and the run's error state. Each subsystem keeps its own state beside its
// code (marks/, rates/, help/, search/); screens take these services and the
// parts they use.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/platform.h"
#include "screen/attributes.h"
#include "screen/screen.h"

namespace librix {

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
// stays set for the rest of the run. Screens say what happened in their
// outcomes; the flag is what the exit sequence and its report read.
struct ErrorState {
  DosError ErrorCode = 0;
  ProgramLocation ProgramLoc = ProgramLocation::kLoadRates;
  bool FatalError = false;
};

struct Services {
  Services(Screen& s, Platform& p) : screen(s), platform(p) {}

  Screen& screen;
  Platform& platform;
  AttributeRoles attr = ColourScheme();  // fixed at start-up

  ErrorState err;
  FailureNote failure;  // the file and the system's reason behind the error that set FatalError
  bool beepRequested = false;  // set by a warning, consumed by the next pause
};

// The error check after a risky step: records `loc`, and on an error sets
// FatalError. True when the step succeeded.
bool CheckStep(Services& run, ProgramLocation loc, DosError error);

}  // namespace librix
