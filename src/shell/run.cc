#include "shell/run.h"

#include <cstdint>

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
  ctx.textFirst = options.textFirst;
  try {
    if (StartUp(ctx, options) == StartupResult::kMainMenu) MainMenu(ctx);
    ExitSequence(ctx);
    return ctx.err.FatalError || !ctx.endNotice.empty() ? 1 : 0;
  } catch (const SignalExit& exit) {
    QuietExit(ctx);
    ctx.screen.ShowCursor();
    ctx.screen.LocateCursor(24, 1);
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
    line += "the report files that another run wrote meanwhile are in " +
            TerminalSafe(marks.earlierSetKeptIn) + "/";
  }
  if (!marks.keptIn.empty()) {
    line += "; " + items + " in " + marks.keptIn + "/";
  } else if (!marks.lostBecause.empty()) {
    line += "; " + items + " lost (" + marks.lostBecause + ")";
  }
  return line;
}

std::string LeftInPlaceReport(const Context& ctx) {
  const std::vector<LeftInPlace>& left = ctx.platform.leftInPlace();
  if (left.empty()) return {};
  std::string line = "left in place in " + ctx.platform.directory() + ":";
  for (size_t i = 0; i < left.size(); ++i) {
    line += (i == 0 ? " " : "; ") + left[i].name + " (" + left[i].why + ")";
  }
  return TerminalSafe(line);
}

std::string TerminalSafe(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // A whole UTF-8 sequence passes, unless it is one of the C1 controls.
    const size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 1;
    bool whole = b >= 0xC2 && b <= 0xF4 && i + length <= text.size();
    for (size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    const uint32_t second = whole ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (whole && b == 0xC2 && second < 0xA0) whole = false;   // C1
    if (whole && b == 0xE0 && second < 0xA0) whole = false;   // overlong
    if (whole && b == 0xED && second >= 0xA0) whole = false;  // surrogate
    if (whole && b == 0xF0 && second < 0x90) whole = false;   // overlong
    if (whole && b == 0xF4 && second >= 0x90) whole = false;  // beyond Unicode
    if (whole) {
      out.append(text.substr(i, length));
      i += length;
    } else if (b < 0x20 || b >= 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace librix
