// The search through a catalog's index: the index in memory is tested entry
// by entry, and only an entry that is shown is read from the catalog.
#include <utility>

#include "catalog/index.h"
#include "catalog/index_cursor.h"
#include "search/index_screens.h"
#include "search/search_loop.h"
#include "search/visit.h"

namespace librix {
namespace {

bool SameVersion(const FileStamp& a, const FileStamp& b) {
  return StampText(a) == StampText(b) && CatalogSizeField(a.size) == CatalogSizeField(b.size);
}

constexpr std::string_view kIndexedLabel = "     [Indexed Search] on:";

// A build that has to run in the middle of a search paints over the visit's
// rows: they are drawn again from the visit's state. The answer to the
// build's result means nothing to the search. False when the build failed.
bool BuildAgain(Context& ctx, CatalogVisit& visit) {
  if (BuildIndex(ctx, visit.catalog) == BuildOutcome::kFailed) return false;
  RedrawVisit(ctx, visit);
  return true;
}

// The location of the step of an entry's read-back that failed.
ProgramLocation LocationOf(EntryReadStep step) {
  return step == EntryReadStep::kSeek ? ProgramLocation::kSeekEntry : ProgramLocation::kReadEntry;
}

}  // namespace

SearchEnd RunIndexedSearch(Context& ctx, CatalogVisit& visit) {
  CatalogSlot& slot = visit.catalog;
  // The catalog can change while the program runs; an index of another
  // version is never searched. A catalog that is gone is left for the open
  // below to report.
  FileStamp now;
  if (ctx.platform.Stat(slot.fileName, now) == dos::kOk && !SameVersion(now, slot.stamp)) {
    if (!BuildAgain(ctx, visit)) return SearchEnd::kFailed;
  }
  // Only a full index can be searched: a catalog too large now, or one whose
  // header alone is on disk because its build found no catalog, goes line by line.
  if (slot.indexState != IndexState::kReady) return RunSequentialSearch(ctx, visit);

  if (!LoadIndex(ctx, slot)) return SearchEnd::kFailed;
  const CatalogIndex& index = ctx.index;
  visit.indexed = true;
  ctx.screen.PrintAt(kIndexedLabel, 24, 1, ctx.attr.NormalAttr);
  visit.passLabel = kIndexedLabel;

  InputFile catalog;
  if (!CheckStep(ctx, ProgramLocation::kOpenCatalog,
                 ctx.platform.OpenInput(slot.fileName, catalog))) {
    return SearchEnd::kFailed;
  }
  IndexCursor cursor(index, std::move(catalog), visit.catalog.baseName, ctx.search,
                     [&visit] { return visit.mode == SearchMode::kTestEach; });
  const SearchLoopEnd done = SearchEntries(ctx, visit, cursor, nullptr);
  visit.indexed = false;
  if (done.step == CursorStep::kFailed) {
    const EntryReadResult& failure = cursor.failure();
    const bool recorded = !CheckStep(ctx, LocationOf(failure.step), failure.err);
    if (failure.outcome == EntryRead::kOutsideCatalog) {
      // This run ends with the report; the next must not meet the same
      // index again, for ever: it builds a new one instead.
      MarkIndexStale(ctx.platform, ctx.index, slot.indexName);
    }
    if (recorded) return SearchEnd::kFailed;
  }
  if (!CheckStep(ctx, ProgramLocation::kCloseCatalog, cursor.CloseCatalog())) {
    return SearchEnd::kFailed;
  }
  if (!done.stopped) SearchDoneNotice(ctx);
  return done.end;
}

}  // namespace librix
