/*
 * Ends a run in one of two ways, on screen or silently: the rate table is saved first, and the
 * marks are written only if that succeeded. Both savings are skipped when FatalError is already
 * set, but KeepUnsavedMarks is called either way.
 */
#include "shell/exit_sequence.h"

#include "catalog/numbers.h"
#include "marks/marks.h"
#include "run/messages.h"

namespace librix {
namespace {

void LeaveScreen(Context& ctx) {
  ctx.screen.ShowCursor();
  ctx.screen.LocateCursor(24, 1);
  ctx.screen.Present();
}

}  // namespace

void ExitSequence(Context& ctx) {
  if (!ctx.err.FatalError) {
    if (CheckStep(ctx, ProgramLocation::kSaveRates, SaveRateTable(ctx.platform, ctx.rates))) {
      if (MarkedCount(ctx) >= 1) FinishMarkFiles(ctx);
      // Checked again after FinishMarkFiles: with an error pending, the count and the print
      // options are not shown.
      if (!ctx.err.FatalError) {
        Screen& s = ctx.screen;
        s.ClearWindow(9, 1, 25, 80, ctx.attr.NormalAttr);
        const int count = MarkedCount(ctx);
        if (count >= 1) {
          s.PrintAt(NumberText(count) + " Items saved.", 9, 5, ctx.attr.BrightAttr);
          ShowPrintOptions(ctx);
        } else {
          s.PrintAt(" There are no 'Marked' items saved.", 9, 5, ctx.attr.BrightAttr);
        }
      }
    }
  }
  // Stands outside the checks so that it also runs after a failure, and before the error is
  // reported.
  KeepUnsavedMarks(ctx);
  if (ctx.err.FatalError) ReportDosError(ctx);
  LeaveScreen(ctx);
}

void QuietExit(Context& ctx) {
  if (!ctx.err.FatalError &&
      CheckStep(ctx, ProgramLocation::kSaveRates, SaveRateTable(ctx.platform, ctx.rates)) &&
      MarkedCount(ctx) >= 1) {
    FinishMarkFilesQuietly(ctx);
  }
  KeepUnsavedMarks(ctx);
}

}  // namespace librix
