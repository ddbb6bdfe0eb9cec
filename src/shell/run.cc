/*
 * Drives a run from start to exit status and words what is left to say afterwards. RunLibrix goes
 * through StartUp, the menu and ExitSequence; a SignalExit thrown in any of them lands in one
 * handler, which ends with QuietExit instead. The reports read what the run left in the context,
 * so they are meaningful once RunLibrix has returned.
 */
#include "shell/run.h"

#include "platform/showable_name.h"
#include "platform/signals.h"
#include "shell/exit_sequence.h"
#include "shell/main_menu.h"
#include "shell/startup.h"

namespace librix {

bool WantsMonochrome(std::string_view commandLine) {
  // Looks at each occurrence, since one inside a longer word does not count: in "--monox --mono"
  // the first fails at the x and the second, closed by the end of the line, matches.
  for (size_t pos = 0; (pos = commandLine.find("--mono", pos)) != std::string_view::npos; ++pos) {
    const size_t end = pos + 6;
    const bool starts = pos == 0 || commandLine[pos - 1] == ' ';
    const bool ends = end == commandLine.size() || commandLine[end] == ' ';
    if (starts && ends) return true;
  }
  const size_t slash = commandLine.find('/');
  if (slash == std::string_view::npos) return false;
  for (char c : commandLine.substr(slash)) {
    if (c == 'M' || c == 'm') return true;
  }
  return false;
}

int RunLibrix(Context& ctx, const RunOptions& options) {
  ctx.textFirst = options.textFirst;
  try {
    if (StartUp(ctx, options) == StartupResult::kMainMenu) MainMenu(ctx);
    ExitSequence(ctx);
    // || binds tighter than ?:, so either condition gives 1.
    return ctx.err.FatalError || !ctx.endNotice.empty() ? 1 : 0;
  } catch (const SignalExit& exit) {
    QuietExit(ctx);
    // QuietExit does not go through LeaveScreen, so the cursor is placed here.
    ctx.screen.ShowCursor();
    ctx.screen.LocateCursor(24, 1);
    // SIGINT, signal 2, gives 130.
    return 128 + exit.signal;
  }
}

std::string ExitReport(const Context& ctx) {
  std::string line;
  if (ctx.err.FatalError) {
    const FailureNote& failure = ctx.failure;
    if (!failure.file.empty()) line = failure.file + ": ";
    line += failure.reason.empty() ? DosErrorReason(ctx.err.ErrorCode) : failure.reason;
    line += " (program location " + std::to_string(static_cast<int>(ctx.err.ProgramLoc)) + ")";
  } else {
    line = ctx.endNotice;
  }
  const MarksState& marks = ctx.marks;
  const size_t count = marks.items.size();
  const std::string items =
      count == 1 ? "the marked item is" : "the " + std::to_string(count) + " marked items are";
  if (!marks.earlierSetKeptIn.empty()) {
    if (!line.empty()) line += "; ";
    line +=
        "the report files that another run wrote meanwhile are in " + marks.earlierSetKeptIn + "/";
  }
  if (!marks.keptIn.empty()) {
    line += "; " + items + " in " + marks.keptIn + "/";
  } else if (!marks.lostBecause.empty()) {
    line += "; " + items + " lost (" + marks.lostBecause + ")";
  }
  return ShowableName(line);
}

std::string LeftInPlaceReport(const Context& ctx, std::string_view directory) {
  const std::vector<LeftInPlace>& left = ctx.platform.leftInPlace();
  if (left.empty()) return {};
  std::string line = "left in place in " +
                     (directory.empty() ? ctx.platform.directory() : std::string(directory)) + ":";
  for (size_t i = 0; i < left.size(); ++i) {
    line += (i == 0 ? " " : "; ") + left[i].name + " (" + left[i].why + ")";
  }
  return ShowableName(line);
}

}  // namespace librix
