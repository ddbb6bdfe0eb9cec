/*
 * Ends a run with screens or without them. Both ways save the rates first and the marks second,
 * through && chains, so a fatal error or a failed rate save skips the marks. KeepUnsavedMarks
 * follows on each path, whatever the saving returned.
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
  // An error that ended the run leaves the files as they are; its report
  // comes last.
  if (!ctx.err.FatalError &&
      CheckStep(ctx, ProgramLocation::kSaveRates, SaveRateTable(ctx.platform, ctx.rates)) &&
      (MarkedCount(ctx.marks) == 0 || FinishMarkFiles(ctx, ctx.marks))) {
    Screen& s = ctx.screen;
    s.ClearWindow(9, 1, 25, 80, ctx.attr.NormalAttr);
    const int count = MarkedCount(ctx.marks);
    if (count >= 1) {
      s.PrintAt(NumberText(count) + " Items saved.", 9, 5, ctx.attr.BrightAttr);
      ShowPrintOptions(ctx, ctx.marks);
    } else {
      s.PrintAt(" There are no 'Marked' items saved.", 9, 5, ctx.attr.BrightAttr);
    }
  }
  KeepUnsavedMarks(ctx.platform, ctx.marks);
  // FatalError is read again after the saving, so an error set there is reported as well as one
  // from before the exit.
  if (ctx.err.FatalError) ReportDosError(ctx);
  LeaveScreen(ctx);
}

void QuietExit(Context& ctx) {
  if (!ctx.err.FatalError &&
      CheckStep(ctx, ProgramLocation::kSaveRates, SaveRateTable(ctx.platform, ctx.rates)) &&
      MarkedCount(ctx.marks) >= 1) {
    FinishMarkFilesQuietly(ctx, ctx.marks);
  }
  KeepUnsavedMarks(ctx.platform, ctx.marks);
}

}  // namespace librix
