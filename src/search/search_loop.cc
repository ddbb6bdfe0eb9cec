#include "search/search_loop.h"

#include "catalog/decoration.h"
#include "catalog/line_cursor.h"
#include "catalog/matching.h"
#include "run/messages.h"
#include "search/format_notice.h"
#include "search/scan_rows.h"

namespace librix {
namespace {

// The keyboard is asked before the first line and then every 16 lines:
// PollKey looks at the terminal only every few milliseconds anyway.
constexpr uint32_t kPollLines = 16;
constexpr std::string_view kSequentialLabel = "  [Sequential Search] on:";

void ShowProgressLine(Context& ctx) {
  std::string progress = std::string(22, ' ') + "Searching ..... . . .  .   .";
  progress.resize(80, ' ');
  ctx.screen.PrintAt(progress, 25, 1, ctx.attr.NormalAttr);
  ctx.screen.PrintAt(" [ESC] ", 25, 53, ctx.attr.InverseAttr);
  ctx.screen.PrintAt("-To Interrupt Search", 25, 60, ctx.attr.BrightAttr);
}

// The pass's options: those of the search, with ticks for the keyboard.
CursorOptions SequentialOptions(const Context& ctx, const CatalogVisit& visit) {
  CursorOptions options = SequentialPassOptions(
      ctx.search, visit.catalog.baseName, [&visit] { return visit.mode == SearchMode::kTestEach; },
      ctx.textFirst);
  options.tickEvery = kPollLines;
  return options;
}

}  // namespace

SearchEnd SearchEndOf(BrowseOutcome outcome) {
  switch (outcome) {
    case BrowseOutcome::kRestart:
      return SearchEnd::kRestart;
    case BrowseOutcome::kBackToOptions:
      return SearchEnd::kBackToOptions;
    case BrowseOutcome::kExitRun:
      return SearchEnd::kExitRun;
    default:
      return SearchEnd::kEndVisit;
  }
}

SearchLoopEnd SearchEntries(Context& ctx, CatalogVisit& visit, EntryCursor& cursor,
                            ScanRows* rows) {
  Screen& s = ctx.screen;
  TickCalls calls(kPollLines);
  SearchLoopEnd done;
  while ((done.step = cursor.Next()) == CursorStep::kTick || done.step == CursorStep::kEntry) {
    if (done.step == CursorStep::kTick) {
      // The rows reach the terminal only here (through the poll), before an
      // entry is shown and at the end.
      if (rows) rows->Update(cursor.progress());
      // Only Esc counts; any other key typed during the scan is lost.
      if (s.PollKey(calls.At(cursor.progress())) == keys::Esc) {
        done.stopped = true;
        break;
      }
      continue;
    }
    CatalogRecord& record = cursor.entry().record;
    if (rows) {
      // The line-by-line pass hands out entries as the catalog has them.
      ComputeAverage(record);
      DecorateEntry(visit.catalog.baseName, record);
      if (visit.mode == SearchMode::kTestEach && !EntryMatches(ctx.search, record)) continue;
      rows->Exact(cursor.progress());
    }
    const BrowseOutcome outcome = ShowEntry(ctx, visit, record);
    if (rows) {
      ShowProgressLine(ctx);
      // Rows 9 to 22 hold nothing but a shown entry during a scan.
      s.ClearWindow(9, 1, 22, 80, ctx.attr.NormalAttr);
    }
    if (!GoesOn(outcome, visit)) {
      done.stopped = true;
      done.end = SearchEndOf(outcome);
      break;
    }
  }
  return done;
}

SearchEnd RunSequentialSearch(Context& ctx, CatalogVisit& visit) {
  visit.indexed = false;
  Screen& s = ctx.screen;
  LineCursor cursor(ctx.platform, visit.catalog.fileName, visit.catalog.dayNumber,
                    SequentialOptions(ctx, visit));
  ScanRows rows(s, ctx.attr);
  s.PrintAt(kSequentialLabel, 24, 1, ctx.attr.NormalAttr);
  visit.passLabel = kSequentialLabel;
  ShowProgressLine(ctx);

  const SearchLoopEnd done = SearchEntries(ctx, visit, cursor, &rows);
  rows.Exact(cursor.progress());
  cursor.Close();
  rows.Clear();

  if (done.step == CursorStep::kStopped) {
    ShowFormatNotice(ctx, cursor.lastLine());
    return SearchEnd::kEndVisit;
  }
  if (done.stopped) return done.end;
  SearchDoneNotice(ctx);
  return SearchEnd::kEndVisit;
}

void SearchDoneNotice(Context& ctx) {
  ShowNotice(ctx, ctx.search.SearchText + "  Search done ... ", ctx.attr.BrightAttr);
}

}  // namespace librix
