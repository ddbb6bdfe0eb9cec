// The index as a visit meets it: the build with its screens (the "Creating
// Index File For" line, the counters, the result screen and its warnings),
// and the load before an indexed search. The index itself, as data and
// files, is catalog/index.h.
#pragma once

#include <cstdint>

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "search/context.h"

namespace librix {

// How the build's screens ended, for the visit.
enum class BuildOutcome {
  kAnswered,    // its last prompt was answered (index ready or unusable, or the file no catalog)
  kSameSearch,  // Home answered it: the visit runs the last search at once
  kFailed,      // writing a file failed (FatalError set): the visit ends, nothing more shown
};

// Scans the catalog, writes its index file or explains on screen why not, and
// leaves the state ready or unusable (unchanged when it is not a catalog).
BuildOutcome BuildIndex(Context& ctx, CatalogSlot& slot);

// How the result screen of a build ended.
struct BuildEnd {
  IndexOutcome outcome = IndexOutcome::kBuilt;
  // kFailed when the full index file could not be written (ProgramLoc 4):
  // the result screen was not shown; or when the indicator-only file could
  // not be (ProgramLoc 10), after the screen.
  BuildOutcome ended = BuildOutcome::kAnswered;
};

// The end of a build whose pass stored entries 1 to `entryCount` (or met more
// than EntryLimit when `overflow`, or an entry beyond the index's offsets
// when also `beyondOffsets`) after `catalogBytes` bytes of lines: the
// outcome, the index file (ProgramLoc 4) or the indicator-only file
// (ProgramLoc 10), the result screen and its answer.
BuildEnd FinishIndexBuild(Context& ctx, CatalogSlot& slot, int64_t entryCount, bool overflow,
                          int64_t catalogBytes, bool beyondOffsets = false);

// Reads the catalog's index file into ctx.index (ProgramLoc 6). False when
// that failed (FatalError set).
bool LoadIndex(Context& ctx, const CatalogSlot& slot);

}  // namespace librix
