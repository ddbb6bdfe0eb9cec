// The search through a catalog's index: the index in memory is tested entry
// by entry, and only an entry that is shown is read from the catalog.
#include <utility>

#include "catalog/index.h"
#include "catalog/index_cursor.h"
#include "search/index_screens.h"
#include "search/search_loop.h"

namespace librix {
namespace {

bool SameVersion(const FileStamp& a, const FileStamp& b) {
  return StampText(a) == StampText(b) && CatalogSizeField(a.size) == CatalogSizeField(b.size);
}

// The visit's rows survive a build that has to run in the middle of a search.
// The key that answers the build's result means nothing to the search.
void BuildAgain(Context& ctx, CatalogSlot& slot) {
  const Grid before = ctx.screen.grid();
  BuildIndex(ctx, slot);
  if (ctx.err.FatalError) return;
  for (int row : {1, 2, 3, 4, 5, 6, 7, 8, 23, 24}) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell& cell = before.At(row, col);
      ctx.screen.PrintAt(std::string_view(reinterpret_cast<const char*>(&cell.ch), 1), row, col,
                         cell.attr);
    }
  }
  ctx.screen.ClearWindow(9, 1, 22, 80, ctx.attr.NormalAttr);
  ctx.screen.ClearWindow(25, 1, 25, 80, ctx.attr.NormalAttr);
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
    BuildAgain(ctx, slot);
    if (ctx.err.FatalError) return SearchEnd::kEndVisit;
  }
  // Only a full index can be searched: a catalog too large now, or one whose
  // header alone is on disk because its build found no catalog, goes line by line.
  if (slot.indexState != IndexState::kReady) return RunSequentialSearch(ctx, visit);

  LoadIndex(ctx, slot);
  if (ctx.err.FatalError) return SearchEnd::kEndVisit;
  const CatalogIndex& index = ctx.index;
  visit.indexed = true;
  ctx.screen.PrintAt("     [Indexed Search] on:", 24, 1, ctx.attr.NormalAttr);

  InputFile catalog;
  if (!CheckStep(ctx, ProgramLocation::kOpenCatalog,
                 ctx.platform.OpenInput(slot.fileName, catalog))) {
    return SearchEnd::kEndVisit;
  }
  IndexCursor cursor(index, std::move(catalog), visit.baseName, ctx.search,
                     [&visit] { return visit.mode == SearchMode::kTestEach; });
  const SearchLoopEnd done = SearchEntries(ctx, visit, cursor, nullptr);
  if (done.step == CursorStep::kFailed) {
    const EntryReadResult& failure = cursor.failure();
    CheckStep(ctx, LocationOf(failure.step), failure.err);
    if (failure.outcome == EntryRead::kOutsideCatalog) {
      // This run ends with the report; the next must not meet the same
      // index again, for ever: it builds a new one instead.
      MarkIndexStale(ctx.platform, ctx.index, slot.indexName);
    }
  }
  visit.indexed = false;
  if (ctx.err.FatalError) return SearchEnd::kEndVisit;
  if (!CheckStep(ctx, ProgramLocation::kCloseCatalog, cursor.CloseCatalog())) {
    return SearchEnd::kEndVisit;
  }
  if (!done.stopped) SearchDoneNotice(ctx);
  return done.end;
}

}  // namespace librix
