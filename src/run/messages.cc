/*
 * Puts messages on row 25 and waits for a key. DOS error reports go through ShowWarning, which
 * leaves the beep to PausePrompt by way of ctx.beepRequested.
 */
#include "run/messages.h"

#include "catalog/numbers.h"
#include "platform/dos_error.h"

namespace librix {
namespace {

// Fills columns 1 to 54; a longer text would run under the [ENTER] label at column 55.
constexpr size_t kMessageWidth = 54;

}  // namespace

std::string MessageLine(std::string_view text) {
  std::string line(text.substr(0, kMessageWidth));
  // The blanks overwrite whatever the row showed before.
  line.resize(kMessageWidth, ' ');
  return line;
}

KeyCode ShowNotice(Services& ctx, std::string_view text, Attr attr) {
  ctx.screen.PrintAt(MessageLine(text), 25, 1, attr);
  return PausePrompt(ctx);
}

KeyCode ShowWarning(Services& ctx, std::string_view text) {
  ctx.beepRequested = true;
  ctx.screen.PrintAt(MessageLine(text), 25, 1, ctx.attr.AlertAttr);
  return PausePrompt(ctx);
}

KeyCode PausePrompt(Services& ctx) {
  Screen& screen = ctx.screen;
  screen.PrintAt(" [ENTER] ", 25, 55, ctx.attr.InverseAttr);
  screen.PrintAt(" to Continue ...", 25, 64, ctx.attr.BrightAttr);
  if (ctx.beepRequested) {
    screen.Beep();
    // Reset here, or the next plain notice would beep too.
    ctx.beepRequested = false;
  }
  const KeyCode key = screen.WaitKey();
  screen.ClearWindow(25, 1, 25, 80, ctx.attr.NormalAttr);
  return key;
}

std::string DosErrorReportText(int programLoc, int errorCode) {
  return " [Program Loc " + NumberText(programLoc) + "]  DOS error: " + DosErrorMessage(errorCode);
}

KeyCode ReportDosError(Services& ctx) {
  return ShowWarning(ctx, DosErrorReportText(ctx.err.ProgramLoc, ctx.err.ErrorCode));
}

}  // namespace librix
