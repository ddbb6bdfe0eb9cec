#include "shell/run.h"

#include "platform/signals.h"
#include "shell/exit_sequence.h"
#include "shell/main_menu.h"
#include "shell/startup.h"

namespace librix {

bool WantsMonochrome(std::string_view commandLine) {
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
  try {
    if (StartUp(ctx, options) == StartupResult::kMainMenu) MainMenu(ctx);
    ExitSequence(ctx);
    return 0;
  } catch (const SignalExit& exit) {
    QuietExit(ctx);
    ctx.screen.ShowCursor();
    ctx.screen.LocateCursor(24, 1);
    return 128 + exit.signal;
  }
}

}  // namespace librix
