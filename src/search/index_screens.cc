#include "search/index_screens.h"

#include <string>
#include <string_view>

#include "catalog/line_cursor.h"
#include "catalog/numbers.h"
#include "platform/cp437.h"
#include "run/messages.h"
#include "search/format_notice.h"
#include "search/scan_rows.h"

namespace librix {
namespace {

// The build cannot be interrupted: its ticks only let the counters reach the
// terminal now and then.
constexpr uint32_t kBuildTickLines = 64;

// The fields of the catalog's names on the build's screens: the file name
// between " Creating Index File For " and its closing blank up to column 80,
// the index name from column 45 to one blank before "* Not Created *".
constexpr size_t kBuildNameWidth = 32;
constexpr size_t kIndexNameWidth = 15;

// What the answer to the build's last prompt means to the visit.
BuildOutcome BuildAnswer(PromptAnswer answer) {
  return answer == PromptAnswer::kHome ? BuildOutcome::kSameSearch : BuildOutcome::kAnswered;
}
BuildOutcome BuildAnswer(KeyCode key) { return BuildAnswer(AnswerOf(key)); }

std::string CutTo(std::string text, size_t width) {
  if (text.size() > width) text.resize(width);
  return text;
}

void ShowIndexResult(Context& ctx, const CatalogSlot& slot, int64_t entryCount,
                     int64_t catalogBytes) {
  Screen& screen = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  screen.PrintAt("  Index File Created:", 12, 21, a.NormalAttr);
  screen.PrintAt("   Number of Entries:", 13, 21, a.NormalAttr);
  screen.PrintAt("         Entry Limit:", 14, 21, a.NormalAttr);
  screen.PrintAt(" ", 15, 21, a.NormalAttr);
  screen.PrintAt("Catalog Size (Bytes):", 16, 21, a.NormalAttr);
  screen.PrintAt("  Index Size (Bytes):", 17, 21, a.NormalAttr);
  screen.PrintAt(CutTo(FileNameToCp437(slot.indexName), kIndexNameWidth), 12, 45, a.BrightAttr);
  screen.PrintAt(FormatNumber(entryCount, 6), 13, 47, a.BrightAttr);
  screen.PrintAt(FormatNumber(ctx.EntryLimit, 6), 14, 47, a.BrightAttr);
  screen.PrintAt(FormatNumber(catalogBytes, 8), 16, 45, a.BrightAttr);
  screen.PrintAt(FormatNumber(int64_t{kIndexRecordBytes} * (entryCount + 1), 8), 17, 45,
                 a.BrightAttr);
}

void ShowNotCreated(Context& ctx, std::string_view label, int64_t figure) {
  ctx.screen.PrintAt("* Not Created *", 12, 61, ctx.attr.BlinkAttr);
  ctx.screen.PrintAt(label, 19, 21, ctx.attr.BrightAttr);
  ctx.screen.PrintAt(FormatNumber(figure, 10), 19, 45, ctx.attr.BrightAttr);
}

}  // namespace

BuildEnd FinishIndexBuild(Context& ctx, CatalogSlot& slot, int64_t entryCount, bool overflow,
                          int64_t catalogBytes, bool beyondOffsets) {
  const IndexPlan plan = PlanIndex(ctx.platform, ctx.index, slot.stamp, entryCount, overflow);
  BuildEnd result{plan.outcome, BuildOutcome::kAnswered};
  if (plan.outcome == IndexOutcome::kBuilt) {
    if (!CheckStep(ctx, ProgramLocation::kSaveIndex,
                   SaveIndexFile(ctx.platform, ctx.index, slot.indexName, entryCount))) {
      result.ended = BuildOutcome::kFailed;
      return result;
    }
    slot.indexState = IndexState::kReady;
  }

  ShowIndexResult(ctx, slot, entryCount, catalogBytes);
  switch (plan.outcome) {
    case IndexOutcome::kBuilt:
      result.ended = BuildAnswer(PausePrompt(ctx));
      break;
    case IndexOutcome::kNoMemory: {
      ShowNotCreated(ctx, " Max Indexes Allowed:", ctx.EntryLimit);
      // More memory would not help a catalog whose entries lie past 2 GB.
      result.ended = BuildAnswer(
          ShowWarning(ctx, beyondOffsets ? "    Entries past 2 GB: index offsets cannot hold them"
                                         : "    Not room in memory for Index"));
      const std::optional<DosError> saved =
          SaveIndicatorFile(ctx.platform, ctx.index, slot.indexName, slot.stamp, entryCount);
      if (saved && !CheckStep(ctx, ProgramLocation::kSaveIndicator, *saved)) {
        result.ended = BuildOutcome::kFailed;
      }
      slot.indexState = IndexState::kUnusable;
      break;
    }
    case IndexOutcome::kNoDisk:
      ShowNotCreated(ctx, " Disk Room Available:", plan.diskRoom);
      result.ended = BuildAnswer(ShowWarning(ctx, "    Not room on Disk for this Index"));
      slot.indexState = IndexState::kUnusable;
      break;
  }
  return result;
}

BuildOutcome BuildIndex(Context& ctx, CatalogSlot& slot) {
  Screen& screen = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  screen.ClearWindow(2, 1, 5, 80, a.NormalAttr);
  screen.ClearWindow(9, 1, 25, 80, a.NormalAttr);
  screen.PrintAt(
      " Creating Index File For " + CutTo(FileNameToCp437(slot.fileName), kBuildNameWidth) + " ",
      10, 23, a.InverseAttr);

  // The catalog may have changed since start-up: the index gets the stamp of
  // the file it is built from.
  FileStamp now;
  if (ctx.platform.Stat(slot.fileName, now) == dos::kOk) slot.stamp = now;
  slot.dayNumber = CatalogDayNumber(slot.stamp);
  if (ctx.index.capacity() < int32_t{ctx.EntryLimit} + 1) ctx.index.Reset(ctx.EntryLimit);

  IndexBuild build(ctx.index, ctx.EntryLimit);
  LineCursor cursor(ctx.platform, slot.fileName, slot.dayNumber,
                    build.Options(kBuildTickLines, ctx.textFirst));
  ScanRows rows(screen, a);
  TickCalls calls(kBuildTickLines);
  CursorStep step;
  while ((step = cursor.Next()) == CursorStep::kTick || step == CursorStep::kEntry) {
    if (step == CursorStep::kEntry) {
      build.Add(cursor.entry());
    } else {
      // The rows reach the terminal only here and at the end.
      rows.Update(cursor.progress());
      screen.Refresh(calls.At(cursor.progress()));
    }
  }
  rows.Exact(cursor.progress());

  if (step == CursorStep::kStopped) {
    rows.Clear();
    return BuildAnswer(ShowFormatNotice(ctx, cursor.lastLine()));
  }
  // A read that failed part-way ended the pass early: an index of the entries
  // before it would carry the whole catalog's stamp and size, and every later
  // run would take it for the whole catalog. None is written; this run
  // searches the catalog line by line.
  if (cursor.ReadFailed()) {
    slot.indexState = IndexState::kUnusable;
    rows.Clear();
    return BuildAnswer(ShowWarning(ctx, "    Catalog read error: Index not created"));
  }
  const BuildEnd result = FinishIndexBuild(ctx, slot, cursor.progress().finished, build.overflow(),
                                           cursor.progress().bytePos, build.beyondOffsets());
  // An index file that could not be written shows nothing more, the
  // counters included: the run ends with the report.
  if (result.ended == BuildOutcome::kFailed && result.outcome == IndexOutcome::kBuilt) {
    return result.ended;
  }
  rows.Clear();
  return result.ended;
}

bool LoadIndex(Context& ctx, const CatalogSlot& slot) {
  return CheckStep(ctx, ProgramLocation::kLoadIndex,
                   LoadIndexFile(ctx.platform, ctx.index, slot.indexName));
}

}  // namespace librix
