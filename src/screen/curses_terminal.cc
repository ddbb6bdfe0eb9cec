#include "screen/curses_terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/signals.h"
#include "screen/escape_keys.h"

namespace librix {
namespace {

constexpr int kReadWaitMillis = 100;
constexpr int kEscDelayMillis = 25;
constexpr int kEmptyWaitsOfAGoneTerminal = 200;

// xterm's window operations: keep the window title on the terminal's title
// stack, and take it back from there; then OSC 2, which sets the title.
constexpr const char* kPushTitle = "\x1b[22;2t";
constexpr const char* kPopTitle = "\x1b[23;2t";

// The signals of a fault, which kill the program; the terminal is restored
// before it dies. The others that would end it are exit signals (signals.h).
constexpr std::array<int, 7> kFatalSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                              SIGABRT, SIGTRAP, SIGSYS};

// What a fatal-signal handler needs to give the terminal back. A handler can
// reach nothing else, so this is the one global of the backend; it is filled
// while curses is set up and only read by the handler.
struct FatalRestore {
  volatile std::sig_atomic_t armed = 0;
  termios modes{};
  std::array<char, 256> text{};  // terminal strings: attributes off, cursor on, keypad off
  size_t length = 0;
  std::array<struct sigaction, NSIG> previous{};
};
FatalRestore g_fatal;

int AppendToRestore(int c) {
  if (g_fatal.length < g_fatal.text.size()) g_fatal.text[g_fatal.length++] = static_cast<char>(c);
  return c;
}

int PutToStdout(int c) { return std::putchar(c); }

void AddCapability(const char* cap) {
  if (cap != nullptr && cap != reinterpret_cast<const char*>(-1)) tputs(cap, 1, AppendToRestore);
}

extern "C" void OnFatalSignal(int sig) {
  if (g_fatal.armed) {
    g_fatal.armed = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &g_fatal.modes);
    const ssize_t written = write(STDOUT_FILENO, g_fatal.text.data(), g_fatal.length);
    static_cast<void>(written);
  }
  // Hand the signal to whoever had it before (the default action, or a
  // sanitizer's report); it is delivered once this handler returns.
  if (sig > 0 && static_cast<size_t>(sig) < g_fatal.previous.size()) {
    sigaction(sig, &g_fatal.previous[sig], nullptr);
  } else {
    std::signal(sig, SIG_DFL);
  }
  raise(sig);
}

// What the handler writes: attributes off, the cursor shown on terminal
// line `line`, keypad off, and the window title of before when the program
// had pushed it away. Rebuilt when the layout changes.
void SetFatalRestoreText(int line, bool popTitle) {
  g_fatal.armed = 0;
  g_fatal.length = 0;
  AddCapability(exit_attribute_mode);
  AddCapability(cursor_normal);
  AddCapability(keypad_local);
  if (cursor_address != nullptr) AddCapability(tiparm(cursor_address, line < 0 ? 0 : line, 0));
  AppendToRestore('\r');
  AppendToRestore('\n');
  if (popTitle) {
    for (const char* c = kPopTitle; *c != '\0'; ++c) AppendToRestore(*c);
  }
  g_fatal.armed = 1;
}

void ArmFatalRestore() {
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) sigaction(sig, &action, &g_fatal.previous[sig]);
  g_fatal.armed = 1;
}

void DisarmFatalRestore() {
  if (!g_fatal.armed) return;
  g_fatal.armed = 0;
  for (int sig : kFatalSignals) sigaction(sig, &g_fatal.previous[sig], nullptr);
}

// What the suspend handlers note for the key waits: SIGTSTP from outside
// (kill -TSTP, or a terminal with signals on) asks for a suspension, and
// SIGCONT says that a stop has really happened.
struct SuspendNotes {
  volatile std::sig_atomic_t requested = 0;
  volatile std::sig_atomic_t continued = 0;
};
SuspendNotes g_suspend;

extern "C" void OnSuspendSignal(int) { g_suspend.requested = 1; }
extern "C" void OnContinueSignal(int) { g_suspend.continued = 1; }

void SetHandler(int sig, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(sig, &action, previous);
}

// PC colour numbers (blue is 1, red 4) to curses colour numbers.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

// The curses codes of the extended keys that terminals send as something
// other than ESC [ or ESC O (those are decoded in escape_keys.cc).
struct KeyMapping {
  int curses;
  NamedKey key;
};
constexpr std::array<KeyMapping, 27> kNamedKeys = {{
    {KEY_HOME, NamedKey::kHome},   {KEY_A1, NamedKey::kHome},      {KEY_FIND, NamedKey::kHome},
    {KEY_SHOME, NamedKey::kHome},  {KEY_UP, NamedKey::kUp},        {KEY_SR, NamedKey::kUp},
    {KEY_PPAGE, NamedKey::kPgUp},  {KEY_A3, NamedKey::kPgUp},      {KEY_SPREVIOUS, NamedKey::kPgUp},
    {KEY_LEFT, NamedKey::kLeft},   {KEY_SLEFT, NamedKey::kLeft},   {KEY_B2, NamedKey::kCentre},
    {KEY_RIGHT, NamedKey::kRight}, {KEY_SRIGHT, NamedKey::kRight}, {KEY_END, NamedKey::kEnd},
    {KEY_C1, NamedKey::kEnd},      {KEY_SELECT, NamedKey::kEnd},   {KEY_SEND, NamedKey::kEnd},
    {KEY_DOWN, NamedKey::kDown},   {KEY_SF, NamedKey::kDown},      {KEY_NPAGE, NamedKey::kPgDn},
    {KEY_C3, NamedKey::kPgDn},     {KEY_SNEXT, NamedKey::kPgDn},   {KEY_IC, NamedKey::kIns},
    {KEY_SIC, NamedKey::kIns},     {KEY_DC, NamedKey::kDel},       {KEY_SDC, NamedKey::kDel},
}};

// A key that curses decoded from the terminfo entry.
KeyCode CursesKey(unsigned code) {
  if (code == KEY_ENTER) return keys::Enter;
  if (code == KEY_BACKSPACE) return keys::Backspace;
  if (code == KEY_BTAB) return keys::ShiftTab;
  // F13 and on are the function keys with modifiers, twelve to a modifier:
  // Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
  if (code >= static_cast<unsigned>(KEY_F(1)) && code <= static_cast<unsigned>(KEY_F(63))) {
    const int n = static_cast<int>(code) - KEY_F(1);
    const int group = n / 12;
    Modifiers mods;
    mods.shift = group == 1 || group == 3 || group == 5;
    mods.ctrl = group == 2 || group == 3;
    mods.alt = group >= 4;
    return PcKeyCode(static_cast<NamedKey>(n % 12), mods);
  }
  for (const KeyMapping& mapping : kNamedKeys) {
    if (static_cast<unsigned>(mapping.curses) == code) return PcKeyCode(mapping.key, {});
  }
  return keys::None;
}

// Takes every ESC [ and ESC O sequence out of curses' key table, so that
// they reach DecodeEscape: the terminfo entry may lack them (keypad Enter
// under TERM=tmux-256color) or give them other meanings (the application
// keypad's digits as the keypad's corner keys).
void LeaveEscapeSequencesToUs() {
  constexpr int kLastKeyCode =
      KEY_MAX + 1024;  // the terminfo's own extended keys come after KEY_MAX
  for (int code = KEY_MIN; code <= kLastKeyCode; ++code) {
    for (int n = 0;;) {
      char* bound = keybound(code, n);
      if (bound == nullptr) break;
      const bool ours = bound[0] == '\x1b' && (bound[1] == '[' || bound[1] == 'O');
      if (!ours || define_key(bound, 0) != OK) ++n;
      std::free(bound);
    }
  }
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool NoColorRequested() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

}  // namespace

CursesTerminal::CursesTerminal() {
  std::setlocale(LC_ALL, "");
  utf8_ = LocaleIsUtf8();
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw TerminalUnavailable("standard input and output must be a terminal");
  }
  tcgetattr(STDIN_FILENO, &g_fatal.modes);
  const char* term = std::getenv("TERM");
  const std::string termName = term != nullptr ? term : "";
  // A terminal that cannot put the cursor on a given cell cannot show the
  // grid at all (TERM=dumb): refused before anything is written to it.
  int setupError = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &setupError) != OK) {
    throw TerminalUnavailable("cannot drive the terminal type \"" + termName + "\"");
  }
  const char* addressing = tigetstr("cup");
  const bool addressable = addressing != nullptr && addressing != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) {
    throw TerminalUnavailable("cannot use the terminal type \"" + termName +
                              "\": it cannot move the cursor");
  }
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    throw TerminalUnavailable("cannot drive the terminal type \"" + termName + "\"");
  }
  active_ = true;
  // Raw keys: Ctrl-C comes as a key and is turned into the SIGINT path here,
  // so no curses signal handling stands between the program and its exit.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(kEscDelayMillis);
  LeaveEscapeSequencesToUs();

  // Leave the alternate screen at once and never enter it again, so that the
  // last screen stays in the terminal when the program ends.
  if (exit_ca_mode != nullptr && exit_ca_mode != reinterpret_cast<char*>(-1)) {
    refresh();
    leaveAlternate_ = exit_ca_mode;
    WriteRaw(leaveAlternate_);
  }
  // What the shell left on the terminal goes: the border around the grid
  // is the normal background, not old lines.
  ClearTerminal();
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;

  if (has_colors() && !NoColorRequested()) {
    start_color();
    colour_ = true;
    sixteen_ = COLORS >= 16;
  }
  // The compact layout's title goes into the window title where the entry
  // says the terminal has a title (status) line or takes xterm's title
  // sequences, and in every xterm-like terminal.
  titleLine_ = has_status_line || tigetflag("XT") > 0 || termName.rfind("xterm", 0) == 0;
  // The keys are raw, so the terminal's suspend character arrives as a byte.
  if (g_fatal.modes.c_cc[VSUSP] != _POSIX_VDISABLE) suspendChar_ = g_fatal.modes.c_cc[VSUSP];
  // Ours, not curses': a stop gives the terminal back as the end of the run does.
  g_suspend = {};
  SetHandler(SIGTSTP, OnSuspendSignal, &previousTstp_);
  SetHandler(SIGCONT, OnContinueSignal, &previousCont_);
  ArmFatalRestore();
  UpdateFatalRestore();
}

CursesTerminal::~CursesTerminal() { Restore(); }

Layout CursesTerminal::CurrentLayout() const { return LayoutFor(COLS, LINES); }

ViewOrigin CursesTerminal::CurrentOrigin() const { return OriginFor(COLS, LINES, CurrentLayout()); }

int CursesTerminal::LastLine() const {
  const Layout layout = CurrentLayout();
  if (layout == Layout::kTooSmall) return LINES - 1;
  return CurrentOrigin().line + LineOfRow(kScreenRows - 1, layout);
}

void CursesTerminal::UpdateFatalRestore() { SetFatalRestoreText(LastLine(), titlePushed_); }

void CursesTerminal::WriteRaw(const std::string& bytes) {
  // Between two of curses' updates, never in the middle of one.
  std::fflush(stdout);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::string CursesTerminal::TitleText() const {
  std::string text;
  if (utf8_) {
    const std::string title = WindowTitleOf(wanted_, directory_);
    // A directory name that is no UTF-8 shows its stray bytes as "?", and
    // so do C1 controls (some terminals end the sequence at U+009C).
    std::mbstate_t state{};
    for (size_t i = 0; i < title.size();) {
      wchar_t wc = 0;
      const size_t n = std::mbrtowc(&wc, title.data() + i, title.size() - i, &state);
      if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
        text += '?';
        state = {};
        ++i;
      } else if (wc >= 0x80 && wc <= 0x9F) {
        text += '?';
        i += n;
      } else {
        text.append(title, i, n);
        i += n;
      }
    }
  } else {
    const std::string title = TitleOf(wanted_);
    if (title.empty()) return {};
    for (char c : title) text += Cp437ToAscii(static_cast<uint8_t>(c));
    if (!directory_.empty()) text += " - " + directory_;
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
  }
  // Nothing of it may end the sequence early.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

void CursesTerminal::UpdateWindowTitle() {
  if (!titleLine_) return;
  const std::string title = TitleText();
  if (title.empty() || title == titleShown_) return;
  std::string out;
  if (!titlePushed_) out += kPushTitle;
  out += "\x1b]2;" + title + "\x07";
  WriteRaw(out);
  titleShown_ = title;
  if (!titlePushed_) {
    titlePushed_ = true;
    UpdateFatalRestore();
  }
}

int CursesTerminal::PairFor(int fg, int bg) {
  const int index = fg + 16 * bg;
  if (pairs_[index] == 0) {
    if (nextPair_ >= COLOR_PAIRS) return 0;
    const short fore = static_cast<short>(kCursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
    init_pair(static_cast<short>(nextPair_), fore, kCursesColour[bg]);
    pairs_[index] = nextPair_++;
  }
  return pairs_[index];
}

void CursesTerminal::DrawCell(int line, int col, const Cell& cell) {
  int fg = cell.attr & 0x0F;
  const int bg = (cell.attr >> 4) & 0x07;
  attr_t attrs = A_NORMAL;
  int pair = 0;
  if (colour_) {
    if (fg >= 8 && !sixteen_) {
      attrs |= A_BOLD;
      fg -= 8;
    }
    pair = PairFor(fg, bg);
  } else {
    if (bg != 0) attrs |= A_REVERSE;
    if (fg >= 8) attrs |= A_BOLD;
  }
  if ((cell.attr & 0x80) != 0) attrs |= A_BLINK;

  if (utf8_) {
    const char32_t glyph = Cp437ToUnicode(cell.ch);
    std::array<wchar_t, 2> text = {static_cast<wchar_t>(glyph), L'\0'};
    // A glyph that the terminal would not show in exactly one cell would
    // shift the rest of the row: show its stand-in instead.
    if (wcwidth(text[0]) != 1) text[0] = static_cast<wchar_t>(Cp437ToAscii(cell.ch));
    cchar_t wide{};
    setcchar(&wide, text.data(), attrs, static_cast<short>(pair), nullptr);
    mvadd_wch(line, col, &wide);
  } else {
    const chtype ch = static_cast<unsigned char>(Cp437ToAscii(cell.ch));
    mvaddch(line, col, ch | attrs | COLOR_PAIR(pair));
  }
}

void CursesTerminal::Sync() {
  if (!active_) return;
  const Layout layout = CurrentLayout();
  const ViewOrigin origin = CurrentOrigin();
  if (layout != fatalLayout_ || origin != fatalOrigin_) {
    fatalLayout_ = layout;
    fatalOrigin_ = origin;
    UpdateFatalRestore();
  }
  if (layout == Layout::kTooSmall) {
    if (!requestShown_) {
      const std::string request = EnlargeRequest(COLS, LINES);
      erase();
      attrset(A_NORMAL);
      mvaddnstr(0, 0, request.c_str(), COLS);
      curs_set(0);
      cursorVisibility_ = 0;
      refresh();
      requestShown_ = true;
      shown_.reset();
    }
    return;
  }
  // Before the cells: once the screen shows, so does its title.
  UpdateWindowTitle();
  bool changed = false;
  if (requestShown_ || !shown_ || layout != shownLayout_ || origin != shownOrigin_) {
    erase();
    requestShown_ = false;
    shown_.reset();
    changed = true;
  }
  std::vector<ViewLine> view = ViewOf(wanted_, layout);
  for (size_t line = 0; line < view.size(); ++line) {
    for (size_t col = 0; col < view[line].size(); ++col) {
      const Cell& cell = view[line][col];
      if (shown_ && (*shown_)[line][col] == cell) continue;
      DrawCell(origin.line + static_cast<int>(line), origin.col + static_cast<int>(col), cell);
      changed = true;
    }
  }
  if (changed) {
    shown_ = std::move(view);
    shownLayout_ = layout;
    shownOrigin_ = origin;
  }
  const int visibility = wantedCursor_.visible ? 1 : 0;
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
    changed = true;
  }
  int y = 0;
  int x = 0;
  getyx(stdscr, y, x);
  const int line = origin.line + LineOfRow(std::clamp(wantedCursor_.row, 1, kScreenRows), layout);
  const int col = origin.col + std::clamp(wantedCursor_.col, 1, kScreenCols) - 1;
  if (changed || y != line || x != col) {
    move(line, col);
    refresh();
  }
}

void CursesTerminal::Present(const Grid& grid, const CursorState& cursor) {
  wanted_ = grid;
  wantedCursor_ = cursor;
  TakeRequests();
  Sync();
}

void CursesTerminal::Continued() {
  // Stopped and continued from outside (SIGSTOP, then SIGCONT): whatever ran
  // meanwhile may have written over the screen.
  if (g_suspend.continued) {
    g_suspend.continued = 0;
    Repaint();
  }
}

void CursesTerminal::TakeRequests() {
  if (!active_) return;
  if (g_suspend.requested) Suspend();
  Continued();
  // Long work that reads no keys still presents the grid: a suspend
  // character, Ctrl-L or a resize waiting in the input acts now, and the
  // keys around them stay for the next poll or wait, in their order.
  constexpr size_t kMostHeld = 64;
  struct Held {
    int status;
    wint_t ch;
  };
  std::vector<Held> held;
  wtimeout(stdscr, 0);
  while (held.size() < kMostHeld) {
    wint_t ch = 0;
    const int status = wget_wch(stdscr, &ch);
    if (status == ERR) break;
    if (status == KEY_CODE_YES && ch == KEY_RESIZE) {
      Repaint();
      continue;
    }
    const TerminalRequest request =
        status == OK ? RequestOf(static_cast<unsigned>(ch), suspendChar_) : TerminalRequest::kNone;
    if (request == TerminalRequest::kSuspend) {
      Suspend();
    } else if (request == TerminalRequest::kRepaint) {
      Repaint();
    } else {
      held.push_back({status, ch});
    }
  }
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if (it->status == KEY_CODE_YES) {
      ungetch(static_cast<int>(it->ch));
    } else {
      unget_wch(static_cast<wchar_t>(it->ch));
    }
  }
}

KeyCode CursesTerminal::Translate(int status, unsigned ch) {
  if (status == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      // Not a key: the terminal changed its size, so everything is drawn
      // again. Cleared first: a terminal keeps what lay beyond a narrower
      // width and shows it again when it widens.
      Repaint();
      return keys::None;
    }
    return CursesKey(ch);
  }
  switch (RequestOf(ch, suspendChar_)) {
    case TerminalRequest::kSuspend:
      Suspend();
      return keys::None;
    case TerminalRequest::kRepaint:
      Repaint();
      return keys::None;
    case TerminalRequest::kNone:
      break;
  }
  switch (ch) {
    case 3:
      NoteExitSignal(SIGINT);
      return keys::None;
    case '\r':
    case '\n':
      return keys::Enter;
    case 8:
    case 127:
      return keys::Backspace;
    case 27:
      return ReadEscape();
    default:
      break;
  }
  if (ch < 32) return static_cast<KeyCode>(ch);
  const std::optional<uint8_t> byte = UnicodeToCp437(static_cast<char32_t>(ch));
  return byte ? static_cast<KeyCode>(*byte) : keys::None;
}

KeyCode CursesTerminal::ReadEscape() {
  // A key curses decoded (a resize, say) ends the sequence; it is read again
  // after the characters that were read too far.
  std::optional<wint_t> cursesKey;
  const EscapeKey decoded = DecodeEscape([&]() -> std::optional<char32_t> {
    if (cursesKey) return std::nullopt;
    wtimeout(stdscr, kEscDelayMillis);
    wint_t next = 0;
    const int got = wget_wch(stdscr, &next);
    if (got == OK) return static_cast<char32_t>(next);
    if (got == KEY_CODE_YES) cursesKey = next;
    return std::nullopt;
  });
  // Pushed back last first: they come out in the order they came in.
  if (cursesKey) ungetch(static_cast<int>(*cursesKey));
  for (auto it = decoded.unread.rbegin(); it != decoded.unread.rend(); ++it) {
    unget_wch(static_cast<wchar_t>(*it));
  }
  return decoded.key;
}

KeyCode CursesTerminal::NextKey(int waitMillis) {
  if (!active_) return keys::None;
  if (g_suspend.requested) {
    Suspend();
    return keys::None;
  }
  Continued();
  wtimeout(stdscr, waitMillis);
  wint_t ch = 0;
  const int64_t start = NowMillis();
  const int status = wget_wch(stdscr, &ch);
  if (g_suspend.requested) {
    // The key (if one came) waits its turn behind the stop.
    if (status == OK) unget_wch(static_cast<wchar_t>(ch));
    if (status == KEY_CODE_YES) ungetch(static_cast<int>(ch));
    Suspend();
    return keys::None;
  }
  if (status == ERR) {
    // A wait that keeps ending at once with nothing means that the terminal
    // is gone (end of input, a hang-up without SIGHUP): end the run as a
    // hang-up does instead of spinning.
    if (waitMillis > 0 && NowMillis() - start < waitMillis / 4) {
      if (++emptyWaits_ >= kEmptyWaitsOfAGoneTerminal) NoteExitSignal(SIGHUP);
    } else {
      emptyWaits_ = 0;
    }
    return keys::None;
  }
  emptyWaits_ = 0;
  // Keys typed while the screen cannot be shown would act unseen. The size
  // is the one the key came in at: reading the rest of a sequence may take
  // in a resize that came behind it.
  const bool shown = CurrentLayout() != Layout::kTooSmall;
  const KeyCode key = Translate(status, static_cast<unsigned>(ch));
  return shown ? key : keys::None;
}

KeyCode CursesTerminal::ReadKey() { return NextKey(kReadWaitMillis); }

KeyCode CursesTerminal::PollKey() { return NextKey(0); }

void CursesTerminal::DiscardTypeAhead() {
  if (active_) flushinp();
}

void CursesTerminal::Bell() {
  if (active_) beep();
}

int64_t CursesTerminal::NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void CursesTerminal::Finish(const Grid& grid, const CursorState& cursor) {
  if (!active_) return;
  Present(grid, cursor);
  Restore();
}

void CursesTerminal::GiveBack() {
  const Layout layout = CurrentLayout();
  const bool gridShown = layout != Layout::kTooSmall && !requestShown_;
  const int lastLine = LastLine();
  curs_set(1);
  endwin();
  if (titlePushed_) {
    std::fputs(kPopTitle, stdout);
    titlePushed_ = false;
  }
  titleShown_.clear();
  // endwin leaves the cursor on the terminal's last line; the next prompt
  // belongs on the line of row 24, below the last screen.
  if (gridShown && cursor_address != nullptr) {
    tputs(tiparm(cursor_address, lastLine, 0), 1, PutToStdout);
  } else {
    std::putchar('\n');
  }
  std::fflush(stdout);
}

void CursesTerminal::Restore() {
  if (!active_) return;
  GiveBack();
  DisarmFatalRestore();
  sigaction(SIGTSTP, &previousTstp_, nullptr);
  sigaction(SIGCONT, &previousCont_, nullptr);
  active_ = false;
}

void CursesTerminal::Suspend() {
  g_suspend.requested = 0;
  if (!active_) return;
  GiveBack();
  g_fatal.armed = 0;
  // The default action stops the whole process group, as the shell's Ctrl-Z
  // does. A group without a job-control shell (an orphaned one) is not
  // stopped by the kernel; it is stopped all the same, so that the key does
  // what it says, and SIGCONT goes on.
  struct sigaction ours {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  g_suspend.continued = 0;
  kill(0, SIGTSTP);
  if (!g_suspend.continued) raise(SIGSTOP);
  g_suspend.continued = 0;
  sigaction(SIGTSTP, &ours, nullptr);
  g_suspend.requested = 0;
  g_fatal.armed = 1;
  UpdateFatalRestore();
  // Continued: curses sets the terminal up again, and enters the alternate
  // screen as it does (its own copy of the entry still has it), which is
  // left at once; then the whole grid is drawn again.
  refresh();
  if (!leaveAlternate_.empty()) WriteRaw(leaveAlternate_);
  Repaint();
}

void CursesTerminal::ClearTerminal() {
  if (clear_screen != nullptr && clear_screen != reinterpret_cast<char*>(-1)) {
    std::fflush(stdout);
    if (exit_attribute_mode != nullptr && exit_attribute_mode != reinterpret_cast<char*>(-1)) {
      tputs(exit_attribute_mode, 1, PutToStdout);
    }
    tputs(clear_screen, LINES, PutToStdout);
    std::fflush(stdout);
  }
  clearok(curscr, TRUE);
}

void CursesTerminal::Repaint() {
  if (!active_) return;
  // What the terminal shows is not known any more: a resize may have brought
  // back lines and moved the cursor without curses knowing. It is cleared
  // here, attributes off and the cursor home, before curses sends every
  // cell again (it clears by writing blanks from where it believes the
  // cursor is, where the terminal cannot clear in a colour).
  ClearTerminal();
  requestShown_ = false;
  shown_.reset();
  titleShown_.clear();
  cursorVisibility_ = -1;
  Sync();
}

}  // namespace librix
