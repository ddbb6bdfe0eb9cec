#include "search/search_loop.h"

#include "catalog/dates.h"
#include "catalog/format_check.h"
#include "catalog/line_reader.h"
#include "catalog/numbers.h"
#include "search/matching.h"
#include "shell/messages.h"

namespace librix {
namespace {

constexpr uint32_t kPollStride = 16;
constexpr std::string_view kSequentialLabel = "  [Sequential Search] on:";

void ShowProgressLine(Context& ctx) {
  std::string progress = std::string(22, ' ') + "Searching ..... . . .  .   .";
  progress.resize(80, ' ');
  ctx.screen.PrintAt(progress, 25, 1, ctx.attr.NormalAttr);
  ctx.screen.PrintAt(" [ESC] ", 25, 53, ctx.attr.InverseAttr);
  ctx.screen.PrintAt("-To Interrupt Search", 25, 60, ctx.attr.BrightAttr);
}

// Whether the search rejects the entry in the scan's slots before its
// figures and decoration: only after F3 is an entry tested at all, and only
// a test that reads no decorated column can answer early.
bool RejectedUndecorated(const Context& ctx, const CatalogScan& scan) {
  return ctx.LastKey == keys::F3 && MatchesWithoutDecoration(ctx.search.SearchField) &&
         !scan.skipEntry && !EntryMatches(ctx.search, scan.record);
}

// The sequential search as the owner of a scan pass.
struct SequentialPass {
  Context& ctx;
  CatalogVisit& visit;
  bool interrupted = false;
  uint32_t lines = 0;
  // A key that HandleBrowseKey has let pass once changes nothing on any
  // later line either: it is looked at again only once LastKey differs.
  KeyCode passedKey = keys::None;
  // The slot whose line decides the test (0: none); once it is stored, a
  // rejected entry's later lines are not needed.
  const int decidingSlot = DecidingSlot(ctx.search.SearchField);

  bool BeforeLine(CatalogScan& scan) {
    // Only Esc counts; any other key typed during the scan is lost. The
    // keyboard is asked before the first line and then every few lines:
    // PollKey looks at the terminal only every few milliseconds anyway.
    if ((lines++ & (kPollStride - 1)) != 0) return true;
    if (ctx.screen.PollKey() == keys::Esc) {
      scan.stopScan = true;
      interrupted = true;
      return false;
    }
    return true;
  }
  void EndOfEntry(CatalogScan& scan) { FinishEntry(ctx, visit, scan); }
  bool AfterLine(CatalogScan& scan) {
    if (ctx.LastKey == passedKey && !visit.StopSearch) {
      // The key does not change before the entry ends (it changes only at a
      // shown entry), so the end-of-entry test will answer the same.
      if (decidingSlot != 0 && scan.slot == decidingSlot + 1 && scan.entryNumber >= 1 &&
          RejectedUndecorated(ctx, scan)) {
        scan.skipUntilSlot = CatalogScan::kNextEntry;
      }
      return true;
    }
    HandleBrowseKey(ctx, visit);
    if (visit.StopSearch) return false;
    passedKey = ctx.LastKey;
    return true;
  }
};

}  // namespace

void FinishEntry(Context& ctx, CatalogVisit& visit, CatalogScan& scan) {
  scan.ParseLibrary();
  // A test that reads no column the decoration writes gives the same answer
  // before it: an entry it rejects needs neither its date nor its figures.
  const bool tested = ctx.LastKey == keys::F3;
  // A pass that skipped the entry's rest had already rejected it.
  const bool rejectedEarly =
      scan.skipUntilSlot == CatalogScan::kNextEntry || RejectedUndecorated(ctx, scan);
  if (scan.skipEntry) {
    scan.skipEntry = false;
  } else if (!rejectedEarly) {
    scan.ParseDate();
    CatalogRecord& record = scan.record;
    const int32_t count = ReadNumber(std::string_view(record.Slot(2)).substr(37, 5));
    record.avgPerWeek = AveragePerWeek(count, record.weeksOld);
    DecorateEntry(visit, record);
    const bool match = !tested || EntryMatches(ctx.search, record);
    if (match) {
      scan.ShowCounters();
      ShowEntry(ctx, visit, record);
      ShowProgressLine(ctx);
    }
  }
  scan.ClearSlots();
  // Rows 9 to 22 hold nothing but a shown entry during a scan.
  if (visit.entryRowsUsed) {
    ctx.screen.ClearWindow(9, 1, 22, 80, ctx.attr.NormalAttr);
    visit.entryRowsUsed = false;
  }
  scan.entryBytes = 0;
  scan.slot = 1;
}

void RunSequentialSearch(Context& ctx, CatalogVisit& visit) {
  visit.indexed = false;
  CatalogScan scan(ctx.screen, ctx.attr);
  scan.Start(visit.catalog.dayNumber);
  ctx.screen.PrintAt(kSequentialLabel, 24, 1, ctx.attr.NormalAttr);
  ShowProgressLine(ctx);

  LineReader reader(ctx.platform);
  SequentialPass pass{ctx, visit};
  if (RunScan(scan, reader, visit.catalog.fileName, pass) == ScanEnd::kEndOfFile) {
    FinishEntry(ctx, visit, scan);
    HandleBrowseKey(ctx, visit);
  }
  ClearScanLabels(ctx.screen, ctx.attr);

  if (scan.badFormat) {
    ShowFormatNotice(ctx, scan);
    return;
  }
  if (pass.interrupted || visit.StopSearch) return;
  SearchDoneNotice(ctx);
}

void SearchDoneNotice(Context& ctx) {
  ShowNotice(ctx, ctx.search.SearchText + "  Search done ... ", ctx.attr.BrightAttr);
}

}  // namespace librix
