/*
 * Runs a program inside a private tmux server, types keys at it and polls the captured pane until
 * it shows the awaited state or the patience runs out. The session's constructor writes a shell
 * script, and the waits for pid and exit status read the control files that script leaves, so its
 * order of writing matters to them. MirroredRun records keys and resizes as steps and replays them
 * from the beginning in a fresh in-memory Flow, whose screen is what the pane must show. ParsePane
 * turns the captured SGR sequences into a background per character for that comparison.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace librix::test {
namespace {

constexpr auto kPatience = std::chrono::seconds(kPatienceSeconds);
constexpr auto kPollStep = std::chrono::milliseconds(20);

// Makes one shell word of any text. Nothing is special inside single quotes but the quote itself,
// so each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Returns what the command printed. Its exit status is dropped, so a command that fails just gives
// whatever it wrote, often nothing; only a pipe that cannot be opened throws.
std::string RunCommand(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  std::array<char, 4096> buffer{};
  size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    out.append(buffer.data(), got);
  ::pclose(pipe);
  return out;
}

// A final line end adds no empty line, but blank lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Asks `ready` before looking at the deadline, so it is called at least once and once more after
// the last sleep. A call in progress is not cut short, so a slow `ready` can stretch the wait
// beyond the patience. The steady clock keeps changes of the system time out of it.
bool PollUntil(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

int g_sessions = 0;  // makes socket names unique within one test process

// A cell of the pane as capture-pane -e shows it: its background (an SGR
// colour number, -1 for the terminal's default) and whether it is in reverse
// video.
struct PaneCell {
  int background = -1;
  bool reverse = false;
};

struct PaneLine {
  std::string text;
  std::vector<PaneCell> cells;
};

// The SGR parameters `params` applied to `state`.
void ApplySgr(const std::vector<int>& params, PaneCell& state) {
  // Later parameters win over earlier ones: 0;7;44 resets the state, then sets reverse video and
  // background 4.
  for (size_t p = 0; p < params.size(); ++p) {
    const int v = params[p];
    if (v == 0) state = PaneCell{};
    if (v == 7) state.reverse = true;
    if (v == 27) state.reverse = false;
    if (v >= 40 && v <= 47) state.background = v - 40;
    if (v == 49) state.background = -1;
    if (v >= 100 && v <= 107) state.background = v - 100 + 8;
    if ((v == 38 || v == 48) && p + 1 < params.size()) {
      // An extended colour brings its own numbers: 5;n is two more parameters, 2;r;g;b four. They
      // are skipped for the foreground too, or the 7 in 38;5;7 would be taken for reverse video.
      const size_t extra = params[p + 1] == 5 ? 2 : params[p + 1] == 2 ? 4 : 0;
      if (v == 48 && extra == 2 && p + 2 < params.size()) state.background = params[p + 2];
      if (v == 48 && extra == 4) state.background = 256;  // a colour no grid has
      p += extra;
    }
  }
}

// The lines of capture-pane -e: tmux carries the attributes from one line
// to the next, so the whole capture is one stream.
std::vector<PaneLine> ParsePane(const std::vector<std::string>& escapedLines) {
  std::vector<PaneLine> pane;
  PaneCell state;
  for (const std::string& escaped : escapedLines) {
    PaneLine line;
    for (size_t i = 0; i < escaped.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(escaped[i]);
      if (c != 0x1b) {
        line.text += static_cast<char>(c);
        // A cell begins at every byte but UTF-8's continuation bytes.
        if ((c & 0xC0) != 0x80) line.cells.push_back(state);
        continue;
      }
      if (i + 1 >= escaped.size() || escaped[i + 1] != '[') {
        ++i;  // ESC and one character
        continue;
      }
      // Parameter bytes lie below 0x40, so the sequence ends at the first byte from 0x40 to 0x7e.
      // One cut off by the end of the line is dropped.
      size_t end = i + 2;
      while (end < escaped.size() && (escaped[end] < 0x40 || escaped[end] > 0x7e)) ++end;
      if (end >= escaped.size()) break;
      if (escaped[end] == 'm') {
        std::vector<int> params;
        std::istringstream in(escaped.substr(i + 2, end - i - 2));
        std::string part;
        while (std::getline(in, part, ';'))
          params.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
        // ESC [ m without parameters means the same as 0, a full reset.
        if (params.empty()) params.push_back(0);
        ApplySgr(params, state);
      }
      i = end;
    }
    pane.push_back(line);
  }
  return pane;
}

// Whether a pane cell shows the PC background colour `pc` (0 to 7) as the
// program draws it: the same colour, or without colours reverse video for
// every background but black.
bool SameBackground(const PaneCell& cell, int pc) {
  // PC colour numbers (blue is 1, red 4) to the terminal's (red is 1, blue 4).
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // A digit outside the PC range matches no cell, and the check also keeps the table index in
  // bounds.
  if (pc < 0 || pc > 7) return false;
  // A background the terminal states is compared by colour alone: pc 1 (blue) needs 4, which is
  // SGR 44. Only a cell with the default background falls through to the reverse video test, where
  // pc 0 wants plain video and 1 to 7 want reverse.
  if (cell.background >= 0) return cell.background == kAnsi[pc];
  return cell.reverse == (pc != 0);
}

}  // namespace

// Blank lines go only from the end; those above or between text keep their place, so line numbers
// still agree: {"ab  ", "  ", "c", ""} gives {"ab", "", "c"}. Applying it twice changes nothing
// more.
std::vector<std::string> Normalised(std::vector<std::string> lines) {
  for (std::string& line : lines) {
    const size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> ScreenOf(const Grid& grid) {
  std::vector<std::string> lines;
  for (int row = 1; row <= kScreenRows; ++row) lines.push_back(grid.RowText(row));
  return Normalised(lines);
}

// The size is the session's at this moment and stays fixed afterwards: every replay starts from
// it, and later resizes come in as steps.
MirroredRun::MirroredRun(TmuxSession& session, const TempDir& work)
    : session_(session), width_(session.width()), height_(session.height()) {
  for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
    const std::string name = entry.path().filename().string();
    const bool directory = entry.is_directory();
    files_.push_back({name, directory, directory ? std::string() : work.Read(name),
                      entry.last_write_time(), entry.status().permissions()});
  }
}

// Builds a new Flow from the copied files and replays all steps so far, so no state is left over
// from the run before and files the program changes never reach the copy. The work grows with each
// key sent.
MirroredRun::Shown MirroredRun::Run() const {
  Flow f;
  f.platform.clockOverride.reset();
  f.platform.memoryOverride.reset();
  f.platform.diskOverride.reset();
  for (const File& file : files_) {
    const std::string path = f.dir.PathOf(file.name);
    if (file.directory) {
      std::filesystem::create_directory(path);
    } else {
      f.dir.Write(file.name, file.bytes);
    }
    // Time and permissions come after the contents: writing would set a new time, and a file
    // already made read-only could refuse the bytes.
    std::filesystem::last_write_time(path, file.time);
    std::filesystem::permissions(path, file.perms);
  }
  f.term.SetSize(width_, height_);
  const SessionOptions& options = session_.options();
  const auto noColor = options.env.find("NO_COLOR");
  // An empty NO_COLOR does not count as set.
  f.options.forceMonochrome = noColor != options.env.end() && !noColor->second.empty();
  for (const std::string& arg : options.args) {
    // Of the session's arguments only the monochrome switches are passed on to the in-memory run.
    if (arg == "/M" || arg == "/m" || arg == "--mono") f.options.commandLine += arg + " ";
  }
  for (const Step& step : steps_) {
    if (step.key != keys::None) {
      f.term.Press(step.key);
    } else {
      // Handed over as a callback so that the resize keeps its place among the keys; a direct call
      // here would change the size before the run starts. The step is captured by value.
      f.term.AtNextKey([&f, step] { f.term.SetSize(step.width, step.height); });
    }
  }
  f.Run();
  // A run that ended leaves its last screen, as the program does at its end.
  if (!f.scriptEnded) f.term.Present(f.screen.grid(), f.screen.cursor());
  Shown shown{Normalised(f.term.ShownLines()), {}};
  // The request to enlarge a terminal that is too small has no colours.
  if (f.term.layout() != Layout::kTooSmall) {
    // The border of a larger terminal is in its own background (black here).
    const ViewOrigin origin = f.term.origin();
    // Rows above the origin get empty strings, so WaitForCells compares no backgrounds there. The
    // columns left of it are filled with '0' below and must be black.
    shown.backgrounds.assign(static_cast<size_t>(origin.line), "");
    for (const ViewLine& line : f.term.ShownView()) {
      std::string backgrounds(static_cast<size_t>(origin.col), '0');
      // Bits 4 to 6 of the attribute are the background, and the mask drops bit 7: both 0x1F and
      // 0x9F give '1'.
      for (const Cell& cell : line) backgrounds += static_cast<char>('0' + ((cell.attr >> 4) & 7));
      shown.backgrounds.push_back(backgrounds);
    }
  }
  return shown;
}

std::vector<std::string> MirroredRun::Expected() const { return Run().lines; }

// The expected screen is worked out once, before the polling, so a step must be recorded before
// this is called.
bool MirroredRun::WaitForExpected() {
  const Shown shown = Run();
  return session_.WaitForCells(shown.lines, shown.backgrounds);
}

bool MirroredRun::Start() { return WaitForExpected(); }

bool MirroredRun::Press(const std::string& tmuxKey, KeyCode key) {
  steps_.push_back({key, 0, 0});
  session_.SendKeys({tmuxKey});
  return WaitForExpected();
}

void MirroredRun::Send(const std::string& tmuxKey, KeyCode key) {
  steps_.push_back({key, 0, 0});
  session_.SendKeys({tmuxKey});
}

// Goes byte by byte, so it expects characters of one byte each. It stops at the first screen that
// does not come, leaving the rest of the text unsent.
bool MirroredRun::Type(const std::string& text) {
  for (char c : text) {
    steps_.push_back({static_cast<KeyCode>(static_cast<uint8_t>(c)), 0, 0});
    session_.SendText(std::string(1, c));
    if (!WaitForExpected()) return false;
  }
  return true;
}

// The width_ and height_ of this object stay as they were, since the replay must begin at the
// first size and reach the new one through the step.
bool MirroredRun::Resize(int width, int height) {
  steps_.push_back({keys::None, width, height});
  session_.Resize(width, height);
  return WaitForExpected();
}

std::vector<std::string> MainMenuScreen(const std::vector<std::string>& catalogs) {
  std::string rule = "   ";
  for (int i = 0; i < 74; ++i) rule += "\u2500";
  std::vector<std::string> lines = {
      "                                LIBRIX v 1.11",
      "             [F1]-Instructions   [F8]-Top Menu   [F9]-Exit Program",
      "",
      "    The first three options perform the function that their names indicate.",
      "    Change Rates allows you to change rates for estimating download cost.",
      "",
      "                  Select Catalog using   \u2191\u2193\u2190\u2192   then [ENTER]",
      rule,
      "",
  };
  // Items fill the menu downwards, five to a column: item i stands in row i % 5. These four take
  // rows 0 to 3 of the first column, so the first catalog is at the foot of it.
  std::vector<std::string> items = {"    Exit    ", "Instructions", "Change Rates", "  ........  "};
  for (const std::string& name : catalogs) {
    // The mark is one cell but three bytes of UTF-8.
    const bool visited = name.rfind("\u221a ", 0) == 0;
    std::string item = visited ? name : "  " + name;
    const size_t cells = visited ? item.size() - 2 : item.size();
    if (cells < 12) item += std::string(12 - cells, ' ');
    items.push_back(item);
  }
  const size_t n = catalogs.size();
  // The 1-based column where the menu begins; it moves left as catalogs are added. With 9 catalogs
  // it is 14, so 13 blanks lead each row.
  const int left = n >= 14 ? 7 : n >= 9 ? 14 : n >= 4 ? 21 : 28;
  for (int row = 0; row < 5; ++row) {
    std::string line(static_cast<size_t>(left - 1), ' ');
    for (size_t item = static_cast<size_t>(row); item < items.size(); item += 5) {
      line += items[item];
      line += "  ";
    }
    lines.push_back(line);
  }
  return Normalised(lines);
}

// The exit status is 0 only when the shell found tmux and it ran; the output is thrown away.
bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// The process id keeps socket names of test processes running side by side apart, and the counter
// those of sessions within one process.
TmuxSession::TmuxSession(const TempDir& workDir, SessionOptions options)
    : socket_("librix-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++g_sessions)),
      options_(options),
      width_(options.width),
      height_(options.height) {
  std::string script = "cd " + Quote(workDir.path()) + " || exit 99\n";
  // Settings of the tester's own shell must not reach the program: LC_ALL, for one, would override
  // LANG. The exports of options.env come later, so a test can still set any of these.
  script += "unset LC_ALL LC_CTYPE LC_MESSAGES NO_COLOR TMUX\n";
  script += "export LANG=" + Quote(options.lang) + " TERM=" + Quote(options.term) + "\n";
  for (const auto& [name, value] : options.env)
    script += "export " + name + "=" + Quote(value) + "\n";
  // LIBRIX_TEST_NICE=19 runs the program reniced, to try the tests with a
  // program slower than they are (beside CPU hogs). The pane is a session
  // of its own, so its scheduling group gets the same nice value.
  std::string nice;
  if (const char* value = std::getenv("LIBRIX_TEST_NICE"); value != nullptr && *value != '\0') {
    // Passing through atoi leaves only a number for the shell command: "19x" becomes 19.
    const std::string n = std::to_string(std::atoi(value));
    script += "echo " + n + " > /proc/self/autogroup 2>/dev/null\n";
    nice = " nice -n " + n;
  }
  script += "stty -g > " + Quote(control_.PathOf("modes.before")) + "\n";
  // Runs in the script's own shell, so limits such as ulimit sets are inherited by the program.
  script += options.setup + "\n";
  // The inner shell writes its own process id, drops that file name with shift and then replaces
  // itself by the program, which keeps the id. With nice in between it still holds, as nice also
  // uses exec.
  script += "sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh " + Quote(control_.PathOf("pid")) +
            nice + " " + Quote(options.binary);
  for (const std::string& arg : options.args) script += " " + Quote(arg);
  // Only standard error goes to a file; standard output stays on the pane, where the screen is
  // captured.
  script += " 2>" + Quote(control_.PathOf("stderr")) + "\n";
  script += "echo $? > " + Quote(control_.PathOf("status.tmp")) + "\n";
  script += "stty -g > " + Quote(control_.PathOf("modes.after")) + "\n";
  // The rename comes last, so once "status" exists it is complete and "modes.after" has been
  // written: after WaitForExit a test can read both.
  script +=
      "mv " + Quote(control_.PathOf("status.tmp")) + " " + Quote(control_.PathOf("status")) + "\n";
  script += "exec sleep 600\n";  // keeps the pane, and the last screen, after the end
  control_.Write("run.sh", script);
  Tmux("new-session -d -x " + std::to_string(options.width) + " -y " +
       std::to_string(options.height) + " " + Quote("sh " + control_.PathOf("run.sh")));
}

TmuxSession::~TmuxSession() {
  // The server has to be asked for its socket path while it is still alive.
  const std::string socketPath = PaneFormat("#{socket_path}");
  Tmux("kill-server");
  // tmux leaves the socket file behind.
  if (!socketPath.empty()) ::unlink(socketPath.c_str());
}

// A socket name of its own, no TMUX variable and an empty configuration keep the tester's tmux and
// its settings out. `args` goes to the shell as it stands, so callers quote their values. Errors
// are discarded; a failing command usually shows as an empty string.
std::string TmuxSession::Tmux(const std::string& args) {
  return RunCommand("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
}

void TmuxSession::SendKeys(const std::vector<std::string>& keyNames) {
  for (const std::string& key : keyNames) Tmux("send-keys " + Quote(key));
}

// With -l tmux does not look up key names: "Up" arrives as the letters U and p.
void TmuxSession::SendText(const std::string& text) { Tmux("send-keys -l " + Quote(text)); }

void TmuxSession::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  Tmux("resize-window -x " + std::to_string(width) + " -y " + std::to_string(height));
}

std::vector<std::string> TmuxSession::Screen() { return Lines(Tmux("capture-pane -p")); }

std::vector<std::string> TmuxSession::ScreenWithEscapes() {
  return Lines(Tmux("capture-pane -p -e"));
}

std::string TmuxSession::ScreenText() {
  std::string out;
  for (const std::string& line : Screen()) out += line + "\n";
  return out;
}

// Looks at one line at a time, so text that runs over into the next line is not found.
bool TmuxSession::WaitForText(const std::string& text) {
  return PollUntil([&] {
    for (const std::string& line : Screen()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  });
}

bool TmuxSession::WaitForScreen(const std::vector<std::string>& expected) {
  const std::vector<std::string> wanted = Normalised(expected);
  return PollUntil([&] { return Normalised(Screen()) == wanted; });
}

bool TmuxSession::WaitForCells(const std::vector<std::string>& expected,
                               const std::vector<std::string>& backgrounds) {
  const std::vector<std::string> wanted = Normalised(expected);
  return PollUntil([&] {
    const std::vector<PaneLine> pane = ParsePane(ScreenWithEscapes());
    std::vector<std::string> text;
    for (const PaneLine& line : pane) text.push_back(line.text);
    // The text is compared first; backgrounds matter only once it agrees. Both come from the same
    // capture, so they cannot belong to two different screens.
    if (Normalised(text) != wanted) return false;
    for (size_t row = 0; row < pane.size() && row < backgrounds.size(); ++row) {
      const std::vector<PaneCell>& cells = pane[row].cells;
      for (size_t col = 0; col < cells.size() && col < backgrounds[row].size(); ++col) {
        if (!SameBackground(cells[col], backgrounds[row][col] - '0')) return false;
      }
    }
    return true;
  });
}

bool TmuxSession::WaitUntil(const std::function<bool()>& ready) { return PollUntil(ready); }

// Reads the name and value pairs of /proc/<pid>/io up to "rchar:". Gives -1 when the file cannot
// be read, as after the program's end.
int64_t TmuxSession::ProgramBytesRead() {
  std::ifstream io("/proc/" + std::to_string(ProgramPid()) + "/io");
  std::string name;
  int64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return -1;
}

bool TmuxSession::WaitUntilStopped() {
  const int pid = ProgramPid();
  return PollUntil([pid] {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the command name, which is in parentheses.
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
  });
}

// Empty when the patience runs out. The number is the shell's $?, so a program ended by signal 11
// gives 139.
std::optional<int> TmuxSession::WaitForExit() {
  if (!PollUntil([&] { return control_.Exists("status"); })) return std::nullopt;
  return std::stoi(control_.Read("status"));
}

int TmuxSession::ProgramPid() {
  // The shell creates the file before echo fills it, so the wait is for contents and not for the
  // file alone. The result is -1 if none come.
  if (!PollUntil([&] { return !control_.Read("pid").empty(); })) return -1;
  return std::stoi(control_.Read("pid"));
}

std::string TmuxSession::PaneFormat(const std::string& format) {
  // display-message ends its output with a line end, which would spoil comparisons and the socket
  // path.
  std::string value = Tmux("display-message -p " + Quote(format));
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

bool TmuxSession::WaitForPaneFormat(const std::string& format, const std::string& expected) {
  return PollUntil([&] { return PaneFormat(format) == expected; });
}

std::string TmuxSession::StandardError() const { return control_.Read("stderr"); }

std::string TmuxSession::ModesBefore() const {
  return control_.Exists("modes.before") ? control_.Read("modes.before") : "";
}

std::string TmuxSession::ModesAfter() const {
  return control_.Exists("modes.after") ? control_.Read("modes.after") : "";
}

namespace {

// Calls `onText` for each byte of text and `onSgr` for each SGR sequence's
// parameters.
void ScanEscapes(const std::string& escapedLine, const std::function<void(char)>& onText,
                 const std::function<void(const std::vector<int>&)>& onSgr) {
  for (size_t i = 0; i < escapedLine.size(); ++i) {
    if (escapedLine[i] != '\x1b') {
      onText(escapedLine[i]);
      continue;
    }
    if (i + 1 >= escapedLine.size() || escapedLine[i + 1] != '[') continue;
    const size_t end = escapedLine.find_first_of("ABCDHJKmhl", i + 2);
    if (end == std::string::npos) break;
    // Other sequences, such as cursor movements, are skipped without a call.
    if (escapedLine[end] == 'm') {
      std::vector<int> params;
      std::istringstream in(escapedLine.substr(i + 2, end - i - 2));
      std::string part;
      while (std::getline(in, part, ';')) params.push_back(part.empty() ? 0 : std::stoi(part));
      if (params.empty()) params.push_back(0);
      onSgr(params);
    }
    i = end;
  }
}

}  // namespace

bool HasColourCodes(const std::string& escapedLine) {
  bool colour = false;
  ScanEscapes(
      escapedLine, [](char) {},
      [&](const std::vector<int>& params) {
        for (int v : params) {
          // 39 and 49 lie outside these ranges, so going back to the default colours does not
          // count as colour.
          if ((v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 107)) colour = true;
        }
      });
  return colour;
}

std::string TextOnBackground(const std::string& escapedLine, int bg) {
  std::string out;
  // -1 stands for the default background, so `bg` -1 collects the text that has no colour behind
  // it.
  int current = -1;
  ScanEscapes(
      escapedLine,
      [&](char c) {
        if (current == bg) out += c;
      },
      [&](const std::vector<int>& params) {
        for (size_t p = 0; p < params.size(); ++p) {
          const int v = params[p];
          if (v == 0 || v == 49) current = -1;
          if (v >= 40 && v <= 47) current = v - 40;
          if (v >= 100 && v <= 107) current = v - 100 + 8;
          // The colour index is stepped over for the foreground as well: in 38;5;44 the 44 must
          // not be read as a background. 48;5;12 makes the background 12.
          if ((v == 38 || v == 48) && p + 2 < params.size() && params[p + 1] == 5) {
            if (v == 48) current = params[p + 2];
            p += 2;
          }
        }
      });
  return out;
}

}  // namespace librix::test
