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

namespace librix {
namespace {

constexpr int kReadWaitMillis = 100;
constexpr int kEscDelayMillis = 25;
constexpr int kEmptyWaitsOfAGoneTerminal = 200;

// The signals that kill the program; the terminal is restored before it dies.
constexpr std::array<int, 6> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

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

void ArmFatalRestore() {
  g_fatal.length = 0;
  AddCapability(exit_attribute_mode);
  AddCapability(cursor_normal);
  AddCapability(keypad_local);
  if (cursor_address != nullptr) {
    const int row = LINES >= kScreenRows ? kScreenRows - 2 : LINES - 1;
    AddCapability(tiparm(cursor_address, row < 0 ? 0 : row, 0));
  }
  AppendToRestore('\r');
  AppendToRestore('\n');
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

// PC colour numbers (blue is 1, red 4) to curses colour numbers.
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                                COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                                COLOR_YELLOW, COLOR_WHITE};

// The curses codes of the extended keys (the keypad's own Home, PgUp, End and
// PgDn, and the Find and Select keys of VT220 keyboards, included).
struct KeyMapping {
  int curses;
  KeyCode key;
};
constexpr std::array<KeyMapping, 28> kExtendedKeys = {{
    {KEY_F(1), keys::F1},     {KEY_F(2), keys::F2},
    {KEY_F(3), keys::F3},     {KEY_F(4), keys::F4},
    {KEY_F(5), keys::F5},     {KEY_F(6), keys::F6},
    {KEY_F(7), keys::F7},     {KEY_F(8), keys::F8},
    {KEY_F(9), keys::F9},     {KEY_F(10), keys::F10},
    {KEY_HOME, keys::Home},   {KEY_A1, keys::Home},
    {KEY_FIND, keys::Home},   {KEY_UP, keys::Up},
    {KEY_PPAGE, keys::PgUp},  {KEY_A3, keys::PgUp},
    {KEY_LEFT, keys::Left},   {KEY_RIGHT, keys::Right},
    {KEY_END, keys::End},     {KEY_C1, keys::End},
    {KEY_SELECT, keys::End},  {KEY_DOWN, keys::Down},
    {KEY_NPAGE, keys::PgDn},  {KEY_C3, keys::PgDn},
    {KEY_IC, keys::Ins},      {KEY_DC, keys::Del},
    {KEY_ENTER, keys::Enter}, {KEY_BACKSPACE, keys::Backspace},
}};

// Sequences that terminals send for these keys although their terminfo entry
// says otherwise (a TERM that does not match the terminal, inside tmux or
// screen, is common). Added only where the entry has no meaning for them.
struct KeySequence {
  const char* sequence;
  int curses;
};
constexpr std::array<KeySequence, 20> kFallbackSequences = {{
    {"\x1b[1~", KEY_HOME},  {"\x1b[7~", KEY_HOME},  {"\x1b[H", KEY_HOME},   {"\x1bOH", KEY_HOME},
    {"\x1b[4~", KEY_END},   {"\x1b[8~", KEY_END},   {"\x1b[F", KEY_END},    {"\x1bOF", KEY_END},
    {"\x1b[11~", KEY_F(1)}, {"\x1b[12~", KEY_F(2)}, {"\x1b[13~", KEY_F(3)}, {"\x1b[14~", KEY_F(4)},
    {"\x1bOP", KEY_F(1)},   {"\x1bOQ", KEY_F(2)},   {"\x1bOR", KEY_F(3)},   {"\x1bOS", KEY_F(4)},
    {"\x1b[[A", KEY_F(1)},  {"\x1b[[B", KEY_F(2)},  {"\x1b[[C", KEY_F(3)},  {"\x1b[[D", KEY_F(4)},
}};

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
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    const char* term = std::getenv("TERM");
    throw TerminalUnavailable(std::string("cannot drive the terminal type \"") +
                              (term != nullptr ? term : "") + "\"");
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
  for (const KeySequence& fallback : kFallbackSequences) {
    if (key_defined(fallback.sequence) == 0) define_key(fallback.sequence, fallback.curses);
  }

  // Leave the alternate screen at once and never enter it again, so that the
  // last screen stays in the terminal when the program ends.
  if (exit_ca_mode != nullptr && exit_ca_mode != reinterpret_cast<char*>(-1)) {
    refresh();
    tputs(exit_ca_mode, 1, PutToStdout);
    std::fflush(stdout);
    clearok(curscr, TRUE);
  }
  enter_ca_mode = nullptr;
  exit_ca_mode = nullptr;

  if (has_colors() && !NoColorRequested()) {
    start_color();
    colour_ = true;
    sixteen_ = COLORS >= 16;
  }
  ArmFatalRestore();
}

CursesTerminal::~CursesTerminal() { Restore(); }

bool CursesTerminal::LargeEnough() const { return LINES >= kScreenRows && COLS >= kScreenCols; }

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

void CursesTerminal::DrawCell(int row, int col, const Cell& cell) {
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
    mvadd_wch(row - 1, col - 1, &wide);
  } else {
    const chtype ch = static_cast<unsigned char>(Cp437ToAscii(cell.ch));
    mvaddch(row - 1, col - 1, ch | attrs | COLOR_PAIR(pair));
  }
}

void CursesTerminal::Sync() {
  if (!active_) return;
  if (!LargeEnough()) {
    if (!requestShown_) {
      const std::string request = "Please enlarge the terminal to 80 x 25 (now " +
                                  std::to_string(COLS) + " x " + std::to_string(LINES) + ").";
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
  bool changed = false;
  if (requestShown_ || !shown_) {
    erase();
    requestShown_ = false;
    changed = true;
  }
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const Cell& cell = wanted_.At(r, c);
      if (shown_ && shown_->At(r, c) == cell) continue;
      DrawCell(r, c, cell);
      changed = true;
    }
  }
  if (changed) shown_ = wanted_;
  const int visibility = wantedCursor_.visible ? 1 : 0;
  if (visibility != cursorVisibility_) {
    curs_set(visibility);
    cursorVisibility_ = visibility;
    changed = true;
  }
  int y = 0;
  int x = 0;
  getyx(stdscr, y, x);
  const int row = std::clamp(wantedCursor_.row, 1, kScreenRows) - 1;
  const int col = std::clamp(wantedCursor_.col, 1, kScreenCols) - 1;
  if (changed || y != row || x != col) {
    move(row, col);
    refresh();
  }
}

void CursesTerminal::Present(const Grid& grid, const CursorState& cursor) {
  wanted_ = grid;
  wantedCursor_ = cursor;
  Sync();
}

KeyCode CursesTerminal::Translate(int status, unsigned ch) {
  if (status == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      // Not a key: the terminal changed its size, so everything is drawn again.
      requestShown_ = false;
      shown_.reset();
      Sync();
      return keys::None;
    }
    for (const KeyMapping& mapping : kExtendedKeys) {
      if (static_cast<unsigned>(mapping.curses) == ch) return mapping.key;
    }
    return keys::None;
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
    case 27: {
      // Esc alone, or Esc with a letter right behind it: Alt and the letter.
      wtimeout(stdscr, 0);
      wint_t next = 0;
      const int got = wget_wch(stdscr, &next);
      if (got == OK && next < 128 && AltLetter(static_cast<char>(next)) != keys::None) {
        return AltLetter(static_cast<char>(next));
      }
      if (got == OK && (next == '[' || next == 'O')) {
        // The rest of a key sequence that the terminal description lacks:
        // dropped, so that an unknown key never acts as Esc and letters.
        for (int i = 0; i < 16; ++i) {
          if (wget_wch(stdscr, &next) != OK || (next >= 0x40 && next <= 0x7E)) break;
        }
        return keys::None;
      }
      if (got == OK) unget_wch(static_cast<wchar_t>(next));
      if (got == KEY_CODE_YES) ungetch(static_cast<int>(next));
      return keys::Esc;
    }
    default:
      break;
  }
  if (ch < 32) return static_cast<KeyCode>(ch);
  const std::optional<uint8_t> byte = UnicodeToCp437(static_cast<char32_t>(ch));
  return byte ? static_cast<KeyCode>(*byte) : keys::None;
}

KeyCode CursesTerminal::NextKey(int waitMillis) {
  if (!active_) return keys::None;
  wtimeout(stdscr, waitMillis);
  wint_t ch = 0;
  const int64_t start = NowMillis();
  const int status = wget_wch(stdscr, &ch);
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
  const KeyCode key = Translate(status, static_cast<unsigned>(ch));
  // Keys typed while the screen cannot be shown would act unseen.
  return LargeEnough() ? key : keys::None;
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

void CursesTerminal::Restore() {
  if (!active_) return;
  const bool gridShown = LargeEnough() && !requestShown_;
  curs_set(1);
  endwin();
  // endwin leaves the cursor on the terminal's last line; the next prompt
  // belongs on the line of row 24, below the last screen.
  if (gridShown && cursor_address != nullptr) {
    tputs(tiparm(cursor_address, kScreenRows - 2, 0), 1, PutToStdout);
  } else {
    std::putchar('\n');
  }
  std::fflush(stdout);
  DisarmFatalRestore();
  active_ = false;
}

}  // namespace librix
