// librix_whole_run: whole runs of librix, timed beside grep.
//
// Every librix measurement runs the program's own logic from RunLibrix on:
// a Context over a Screen on the in-memory terminal (with the machine's
// monotonic clock, so the poll and repaint throttles behave as in a real run)
// and a Platform on a directory of generated catalogs, driven by a scripted
// keyboard exactly as a user types. A phase's time is the time between two
// key requests of the program: the request that receives the key starting
// the phase, and the next one (the pause, notice or menu that ends it).
//
//   librix_whole_run [--runs N] [--work DIR] [--keep] [--librix PATH] [--no-tmux] [--large]
//   librix_whole_run --profile-build DIR INX | --profile-indexed DIR | --profile-sequential DIR
//   [WORD]
//                                                              (one phase, repeated)
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "catalog_generator.h"
#include "platform/large_buffer.h"
#include "platform/platform.h"
#include "screen/memory_terminal.h"
#include "screen/screen.h"
#include "search/context.h"
#include "shell/run.h"

extern char** environ;

namespace librix::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A word that no generated catalog has anywhere.
constexpr const char* kWord = "NOSUCHWORD";
// The large catalog's keyword of 1 entry in 1,000 (first on its keyword line).
constexpr const char* kMarker = "XYLOGRAPH";
constexpr int64_t kMarkerEvery = 1000;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// --- Files ------------------------------------------------------------------

// All catalogs get one fixed date, so the ages and the index stamps are the
// same on every machine.
void SetFixedTime(const fs::path& path) {
  struct tm local {};
  local.tm_year = 95;
  local.tm_mon = 5;
  local.tm_mday = 15;
  local.tm_hour = 12;
  local.tm_isdst = -1;
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = std::mktime(&local);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) {
    throw std::runtime_error("utimensat " + path.string());
  }
}

int64_t Generate(const fs::path& path, int64_t entries, uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  GeneratorOptions options;
  options.entries = entries;
  options.seed = seed;
  const int64_t bytes = WriteCatalog(out, options);
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  SetFixedTime(path);
  return bytes;
}

// An index header whose record count exceeds every entry limit: the catalog
// is searched line by line, and its visit builds no index.
void WriteTooLargeIndex(const fs::path& path) {
  std::string header(108, ' ');
  header[94] = header[95] = '\xFF';
  header[102] = '\xFF';
  header[103] = '\x7F';
  std::ofstream(path, std::ios::binary | std::ios::trunc) << header;
}

void Link(const fs::path& from, const fs::path& to) {
  fs::remove(to);
  fs::create_hard_link(from, to);
}

// --- Headless runs ----------------------------------------------------------

// The in-memory terminal that notes when the program asks for each key.
class TimedTerminal : public MemoryTerminal {
 public:
  KeyCode ReadKey() override {
    asks.push_back(Clock::now());
    return MemoryTerminal::ReadKey();
  }
  // The screen asks the terminal for a key during long work at most every
  // few milliseconds: the gaps between these are how long an Esc can wait.
  KeyCode PollKey() override {
    polls.push_back(Clock::now());
    return MemoryTerminal::PollKey();
  }
  std::vector<Clock::time_point> asks;
  std::vector<Clock::time_point> polls;
};

struct RunResult {
  Clock::time_point start;
  std::vector<Clock::time_point> asks;
  std::vector<Clock::time_point> polls;
  std::string lastRow;  // row 25 when the script ended
};

// Whether the headless runs look at the catalog's bytes first (off: every
// line is read, the pass of the code before the text-first search).
bool textFirstRuns = true;

// Runs within its scope read every line.
class LineByLine {
 public:
  LineByLine() { textFirstRuns = false; }
  ~LineByLine() { textFirstRuns = true; }
  LineByLine(const LineByLine&) = delete;
  LineByLine& operator=(const LineByLine&) = delete;
};

RunResult RunHeadless(const fs::path& dir, const std::function<void(MemoryTerminal&)>& script) {
  TimedTerminal term;
  term.UseSteadyClock(true);
  script(term);
  Screen screen(term);
  Platform platform(dir.string());
  Context ctx(screen, platform);
  RunOptions options;
  options.textFirst = textFirstRuns;
  RunResult result;
  result.start = Clock::now();
  try {
    RunLibrix(ctx, options);
  } catch (const ScriptEnded&) {
  }
  result.asks = term.asks;
  result.polls = term.polls;
  result.lastRow = screen.grid().RowBytes(25);
  return result;
}

void ChooseCatalog1(MemoryTerminal& t) {
  t.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
}

void KeywordSearch(MemoryTerminal& t, const std::string& word = kWord) {
  t.Press({keys::Down, keys::Enter});
  t.Type(word);
  t.Press(keys::Enter);
}

// The time from the request of the last scripted key to the next request.
double LastPhase(const RunResult& r, const char* what, const char* expectOnRow25) {
  if (r.asks.size() < 2) throw std::runtime_error(std::string(what) + ": the run ended early");
  if (expectOnRow25 != nullptr && r.lastRow.find(expectOnRow25) == std::string::npos) {
    throw std::runtime_error(std::string(what) + ": row 25 reads \"" + r.lastRow + "\"");
  }
  return Seconds(r.asks[r.asks.size() - 2], r.asks.back());
}

// A Total Count >= search: a threshold, which reads every line of every entry.
double ThresholdSearch(const fs::path& dir, const std::string& count) {
  return LastPhase(RunHeadless(dir,
                               [&](MemoryTerminal& t) {
                                 ChooseCatalog1(t);
                                 for (int k = 1; k < 12; ++k) t.Press(keys::Down);
                                 t.Press(keys::Enter);
                                 t.Type(count);
                                 t.Press(keys::Enter);
                               }),
                   "threshold search", "Search done");
}

// The longest time in the last phase of a run (from the request of its key
// to the next request) without a look at the keyboard.
double LongestWithoutPoll(const RunResult& r) {
  if (r.asks.size() < 2) throw std::runtime_error("the run ended early");
  Clock::time_point last = r.asks[r.asks.size() - 2];
  const Clock::time_point end = r.asks.back();
  double longest = 0;
  for (const Clock::time_point t : r.polls) {
    if (t < last) continue;
    longest = std::max(longest, Seconds(last, t));
    last = t;
  }
  return std::max(longest, Seconds(last, end));
}

double SequentialSearch(const fs::path& dir, const std::string& word = kWord) {
  return LastPhase(RunHeadless(dir,
                               [&](MemoryTerminal& t) {
                                 ChooseCatalog1(t);
                                 KeywordSearch(t, word);
                               }),
                   "sequential search", "Search done");
}

// The time from the request of the key that starts a search to the notice,
// with `shown` entries on the way, each left with `next`: exactly that many,
// or row 25 would not read the notice when the script ends.
double SearchThroughEntries(const fs::path& dir, const std::function<void(MemoryTerminal&)>& start,
                            int64_t shown, KeyCode next, const char* what) {
  const RunResult r = RunHeadless(dir, [&](MemoryTerminal& t) {
    ChooseCatalog1(t);
    start(t);
    for (int64_t k = 0; k < shown; ++k) t.Press(next);
  });
  if (r.lastRow.find("Search done") == std::string::npos) {
    throw std::runtime_error(std::string(what) + ": row 25 reads \"" + r.lastRow + "\"");
  }
  const size_t first = r.asks.size() - 2 - static_cast<size_t>(shown);
  return Seconds(r.asks[first], r.asks.back());
}

// A keyword search whose matches are each shown and passed over with F3.
double MatchingSearch(const fs::path& dir, const std::string& word, int64_t matches) {
  return SearchThroughEntries(
      dir, [&](MemoryTerminal& t) { KeywordSearch(t, word); }, matches, keys::F3,
      "matching search");
}

// View All (the first search option): every entry shown, F3 at each.
double ViewAllScan(const fs::path& dir, int64_t entries) {
  return SearchThroughEntries(
      dir, [](MemoryTerminal& t) { t.Press(keys::Enter); }, entries, keys::F3, "View All");
}

// A catalog of EntryLimit entries is indexed only by a build of this run (its
// header count, entries + 1, exceeds the limit in a later run): the build,
// its first search, then CONTINUE SAME in a second visit.
std::pair<double, double> IndexedSearchesAfterBuild(const fs::path& dir, const fs::path& index) {
  fs::remove(index);
  const RunResult r = RunHeadless(dir, [](MemoryTerminal& t) {
    ChooseCatalog1(t);
    t.Press('x');  // the build's result screen
    KeywordSearch(t);
    t.Press('x');  // the notice
    ChooseCatalog1(t);
    for (int i = 0; i < 5; ++i) t.Press(keys::Down);
    t.Press(keys::Enter);  // CONTINUE SAME
  });
  const double again = LastPhase(r, "repeated indexed search", "Search done");
  // The first search's notice was asked for 13 requests before the last one.
  if (r.asks.size() < 32) throw std::runtime_error("indexed search: the run ended early");
  const size_t notice = r.asks.size() - 1 - 12;
  return {Seconds(r.asks[notice - 1], r.asks[notice]), again};
}

// The search of a catalog whose index was on disk at start-up: loaded first.
double IndexedSearchFromFile(const fs::path& dir) {
  return LastPhase(RunHeadless(dir,
                               [](MemoryTerminal& t) {
                                 ChooseCatalog1(t);
                                 KeywordSearch(t);
                               }),
                   "indexed search", "Search done");
}

double IndexBuild(const fs::path& dir, const fs::path& index, const char* expect) {
  fs::remove(index);
  return LastPhase(RunHeadless(dir, ChooseCatalog1), "index build", expect);
}

double StartUp(const fs::path& dir) {
  const RunResult r = RunHeadless(dir, [](MemoryTerminal&) {});
  if (r.asks.empty()) throw std::runtime_error("start-up: no main menu");
  return Seconds(r.start, r.asks.front());
}

// What no indexed search or build can go below: the file operations alone,
// through the same platform calls.

// Reading an index file whole into large-page memory, as a search of an index
// not yet in memory must.
double ReadFileAlone(const fs::path& file) {
  Platform platform(file.parent_path().string());
  LargeBuffer memory;
  memory.AssignZeros(static_cast<size_t>(fs::file_size(file)));
  const Clock::time_point start = Clock::now();
  InputFile in;
  size_t got = 0;
  if (platform.OpenInput(file.filename().string(), in) != dos::kOk ||
      in.Read(memory.data(), memory.size(), got) != dos::kOk || got != memory.size()) {
    throw std::runtime_error("cannot read " + file.string());
  }
  in.Close();
  return Seconds(start, Clock::now());
}

// Writing an index file's bytes through a temporary file, flushed and renamed,
// as a build must.
double FlushedWriteAlone(const fs::path& dir, const std::string& bytes) {
  Platform platform(dir.string());
  const Clock::time_point start = Clock::now();
  if (platform.ReplaceFile("FLOOR.INX", bytes) != dos::kOk) {
    throw std::runtime_error("cannot write FLOOR.INX");
  }
  const double t = Seconds(start, Clock::now());
  fs::remove(dir / "FLOOR.INX");
  return t;
}

// --- Other processes ----------------------------------------------------------

double Grep(const fs::path& file, const std::string& word = kWord) {
  const ChildResult r = RunChild({"grep", "-c", "-F", word, file.string()});
  // grep says 1 when nothing matched, as it must here.
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 1) {
    throw std::runtime_error("grep found " + word + ", or failed");
  }
  return r.seconds;
}

// grep counting what it finds, its count written to `out`: the header lines
// (the anchor of the index build) or the lines of a word.
double GrepCount(const fs::path& file, const std::vector<std::string>& pattern,
                 const fs::path& out) {
  std::vector<std::string> argv = {"grep", "-c"};
  argv.insert(argv.end(), pattern.begin(), pattern.end());
  argv.push_back(file.string());
  const ChildResult r = RunChild(argv, out.string());
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0) {
    throw std::runtime_error("grep -c found nothing, or failed");
  }
  return r.seconds;
}

// librix-query --count with one criterion on `file`; its output goes to `out`.
double QueryCount(const std::string& query, const fs::path& file, const std::string& option,
                  const std::string& word, const fs::path& out) {
  const ChildResult r = RunChild({query, "--count", option, word, file.string()}, out.string());
  // Status 1: nothing found, as grep's.
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) > 1) {
    throw std::runtime_error("librix-query failed");
  }
  return r.seconds;
}

// grep -c -F WORD, its output to `out` (grep stops at the first match when
// its output is /dev/null).
double GrepTo(const fs::path& file, const std::string& word, const fs::path& out) {
  const ChildResult r = RunChild({"grep", "-c", "-F", word, file.string()}, out.string());
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) > 1) throw std::runtime_error("grep failed");
  return r.seconds;
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The real librix binary in tmux at 80 x 25: keys go in with send-keys, and
// the search ends when capture-pane first shows the notice.
class Tmux {
 public:
  // A server of its own each time: the last one may still be on its way out.
  Tmux(const fs::path& dir, const fs::path& binary)
      : socket_("librix-bench-" + std::to_string(::getpid()) + "-" + std::to_string(++made_)) {
    Run("new-session -d -x 80 -y 25 -c '" + dir.string() +
        "' 'exec env TERM=xterm-256color LANG=C.UTF-8 " + binary.string() + "'");
  }
  ~Tmux() { Run("kill-server"); }
  const std::string& socket() const { return socket_; }
  void Keys(const std::string& keys) { Run("send-keys " + keys); }
  std::string Pane() { return Capture("tmux -L " + socket_ + " capture-pane -p 2>/dev/null"); }
  bool WaitFor(const std::string& text, double limitSeconds, int pollMillis) {
    const Clock::time_point start = Clock::now();
    while (Seconds(start, Clock::now()) < limitSeconds) {
      if (Pane().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(pollMillis));
    }
    return false;
  }

 private:
  void Run(const std::string& args) {
    const std::string command = "tmux -L " + socket_ + " -f /dev/null " + args + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 && args != "kill-server") {
      throw std::runtime_error("tmux " + args);
    }
  }
  static inline int made_ = 0;
  std::string socket_;
};

// A tmux client in control mode: commands go to its standard input and their
// output comes back on its standard output, so that sending a key and looking
// at the pane start no process and take well under a millisecond. The timed
// part of the tmux run goes through it; a client started per command would add
// milliseconds of its own at both ends.
class ControlClient {
 public:
  explicit ControlClient(const std::string& socket) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> argv = {"tmux", "-L", socket, "-C", "attach"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, "tmux", &actions, nullptr, args.data(), environ) != 0) {
      throw std::runtime_error("cannot start tmux -C");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~ControlClient() {
    ::close(to_);
    ::close(from_);
    ::kill(pid_, SIGTERM);  // a control client does not always leave at the end of its input
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

  // Runs one command and returns its output: the lines between the %begin
  // and %end of a block that this client's command started (flags 1; the
  // block of the attach itself has 0). Notifications between blocks are
  // passed over.
  std::string Run(const std::string& command) {
    const std::string line = command + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      throw std::runtime_error("tmux -C: write");
    }
    std::string out;
    bool inside = false;
    for (;;) {
      const std::string got = Line();
      if (!inside) {
        inside =
            got.rfind("%begin", 0) == 0 && got.size() >= 2 && got.substr(got.size() - 2) == " 1";
      } else if (got.rfind("%end", 0) == 0 || got.rfind("%error", 0) == 0) {
        return out;
      } else {
        out += got + "\n";
      }
    }
  }

  // Waits until the pane has new output (a notification arrives) or
  // `millis` have passed, and forgets the notifications.
  void AwaitOutput(int millis) {
    pollfd fd{};
    fd.fd = from_;
    fd.events = POLLIN;
    if (buffer_.empty() && ::poll(&fd, 1, millis) > 0) {
      char chunk[4096];
      const ssize_t got = ::read(from_, chunk, sizeof chunk);
      if (got <= 0) throw std::runtime_error("tmux -C ended");
      buffer_.append(chunk, static_cast<size_t>(got));
    }
    const size_t end = buffer_.rfind('\n');
    if (end != std::string::npos) buffer_.erase(0, end + 1);
  }

 private:
  std::string Line() {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      // A tmux that answers otherwise than expected ends the run, not hangs it.
      pollfd fd{};
      fd.fd = from_;
      fd.events = POLLIN;
      if (::poll(&fd, 1, 10000) <= 0) throw std::runtime_error("tmux -C: no answer in 10 s");
      char chunk[4096];
      const ssize_t got = ::read(from_, chunk, sizeof chunk);
      if (got <= 0) throw std::runtime_error("tmux -C ended");
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

  pid_t pid_ = 0;
  int to_ = -1;
  int from_ = -1;
  std::string buffer_;
};

std::optional<double> TmuxSearch(const fs::path& dir, const fs::path& binary,
                                 const std::string& word = kWord) {
  Tmux tmux(dir, binary);
  if (!tmux.WaitFor("Instructions", 5, 10)) return std::nullopt;
  tmux.Keys("Down Down Down Down Enter");
  if (!tmux.WaitFor("SEARCH OPTIONS", 5, 10)) return std::nullopt;
  tmux.Keys("Down Enter");
  if (!tmux.WaitFor("Enter Search string", 5, 10)) return std::nullopt;
  tmux.Keys("-l " + word);
  if (!tmux.WaitFor(word, 5, 10)) return std::nullopt;
  ControlClient control(tmux.socket());
  control.Run("display-message -p ready");  // attached and answering
  const Clock::time_point start = Clock::now();
  control.Run("send-keys Enter");
  // The pane is looked at whenever librix has written to it, and at least
  // every 2 ms; looking more often would keep the tmux server from its pane.
  while (Seconds(start, Clock::now()) < 60) {
    if (control.Run("capture-pane -p -S 24 -E 24").find("  Search done ... ") !=
        std::string::npos) {
      return Seconds(start, Clock::now());
    }
    control.AwaitOutput(2);
  }
  return std::nullopt;
}

// --- Report -------------------------------------------------------------------

std::string Ms(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%9.2f ms", s * 1000);
  return text;
}

std::string Mb(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

void Row(const std::string& what, double value, const std::string& beside, double ratio,
         const std::string& target, bool met) {
  std::printf("%-52s %s %s  %7.3f  %-10s %s\n", what.c_str(), Ms(value).c_str(), beside.c_str(),
              ratio, target.c_str(), met ? "met" : "MISSED");
}

// The sequential search of the catalog in `dir`, in a fresh process: its peak RSS.
long SearchRss(const std::string& self, const fs::path& dir) {
  const ChildResult r = RunChild({self, "--rss-child", dir.string()});
  if (!WIFEXITED(r.status) || WEXITSTATUS(r.status) != 0)
    throw std::runtime_error("rss child failed");
  return r.maxRssKb;
}

// --- The large catalog: the targets of the text-first search -----------------

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.min = v.front();
  s.max = v.back();
  s.median = Median(v);
  return s;
}

// A measure: librix's times, its anchor's, and the ratios taken run by run.
struct Paired {
  std::vector<double> librix, anchor, ratio;
  void Add(double l, double a) {
    librix.push_back(l);
    anchor.push_back(a);
    ratio.push_back(l / a);
  }
};

void LargeRow(const std::string& what, const Paired& p, const std::string& anchor, double target) {
  const Spread l = SpreadOf(p.librix), a = SpreadOf(p.anchor), r = SpreadOf(p.ratio);
  std::printf("%-50s %7.1f %7.1f %7.1f  %-12s %7.1f %7.1f %7.1f  %5.2f %5.2f %5.2f  %s\n",
              what.c_str(), l.min * 1e3, l.median * 1e3, l.max * 1e3, anchor.c_str(), a.min * 1e3,
              a.median * 1e3, a.max * 1e3, r.min, r.median, r.max,
              target <= 0 ? "" : (r.median <= target ? "met" : "MISSED"));
}

// The text-first searches measured, on a generated catalog of 1,000,000 entries (about
// 418 MB) with a keyword in 1 entry of 1,000 and on the 32,766-entry one:
// the three no-match words beside grep -c -F (headless, and in tmux through
// ncurses), the matching search beside the no-match one, the build pass
// beyond the entry limit beside grep -c '^\[', the 32,766-entry build beside
// its View All scan, and peak RSS.
void RunLarge(const fs::path& root, int runs, bool tmux, const std::string& librix,
              const std::string& query, const std::string& self, int64_t entries) {
  const fs::path cats = root / "catalogs";
  fs::create_directories(cats);
  std::printf("generating the catalogs ...\n");
  std::fflush(stdout);
  int64_t largeBytes = 0;
  {
    std::ofstream out(cats / "LARGE.CAT", std::ios::binary | std::ios::trunc);
    GeneratorOptions options;
    options.entries = entries;
    options.seed = 1;
    options.extraDescriptionLines = 2;
    options.markerEvery = kMarkerEvery;
    options.markerKeyword = kMarker;
    largeBytes = WriteCatalog(out, options);
    out.close();
    if (!out) throw std::runtime_error("cannot write LARGE.CAT");
    SetFixedTime(cats / "LARGE.CAT");
  }
  const int64_t midBytes = Generate(cats / "MID.CAT", 32766, 2);
  const int64_t tenBytes = Generate(cats / "TEN.CAT", 30000, 3);
  std::printf(
      "catalogs: %lld entries %s (1 in %lld with %s), 32,766 entries %s, 30,000 entries %s\n\n",
      static_cast<long long>(entries), Mb(largeBytes).c_str(), static_cast<long long>(kMarkerEvery),
      kMarker, Mb(midBytes).c_str(), Mb(tenBytes).c_str());
  auto dirWith = [&](const std::string& name, const std::string& catalog, bool tooLarge) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    Link(cats / catalog, dir / catalog);
    if (tooLarge) WriteTooLargeIndex(dir / (catalog.substr(0, catalog.size() - 3) + "INX"));
    return dir;
  };
  const fs::path seqLarge = dirWith("seq-large", "LARGE.CAT", true);
  const fs::path buildLarge = dirWith("build-large", "LARGE.CAT", false);
  const fs::path seqMid = dirWith("seq-mid", "MID.CAT", true);
  const fs::path buildMid = dirWith("build-mid", "MID.CAT", false);
  const fs::path seqTen = dirWith("seq-ten", "TEN.CAT", true);
  const fs::path grepOut = root / "grep.out";
  const fs::path large = cats / "LARGE.CAT";
  const int64_t matches = entries / kMarkerEvery;

  const std::vector<std::string> words = {"ZZZQQ", kWord, "MODEMX"};
  // Warm the page cache and check every script once.
  for (const std::string& w : words) {
    SequentialSearch(seqLarge, w);
    Grep(large, w);
  }
  MatchingSearch(seqLarge, kMarker, matches);
  ViewAllScan(seqMid, 32766);
  ThresholdSearch(seqLarge, "99999");
  IndexBuild(buildLarge, buildLarge / "LARGE.INX", "Not room in memory");

  // Each measure beside its anchor in the same run; "line by line" is the
  // same run with every line read (the pass before the text-first search),
  // and beside the text-first one of the same run.
  std::vector<Paired> searches(words.size()), lineByLine(words.size()), gain(words.size());
  Paired matching, matchingGrep, build, buildLineByLine, buildGain, buildMidView;
  const std::vector<std::string> queryWords = {"ZZZQQ", kWord, "MODEMX", kMarker};
  std::vector<Paired> queries(queryWords.size());
  Paired pollGap;
  Paired threshold,
      viewAll;  // the full passes: text first (unused) beside line by line  // the ZZZQQ search's
                // longest time without a poll, text first and line by line
  const bool haveQuery = fs::exists(query);
  for (int i = 0; i < runs; ++i) {
    double noMatch = 0;
    for (size_t k = 0; k < words.size(); ++k) {
      const double t = SequentialSearch(seqLarge, words[k]);
      const double g = Grep(large, words[k]);
      searches[k].Add(t, g);
      if (words[k] == kWord) noMatch = t;
      LineByLine all;
      const double before = SequentialSearch(seqLarge, words[k]);
      lineByLine[k].Add(before, g);
      gain[k].Add(t, before);
    }
    const double m = MatchingSearch(seqLarge, kMarker, matches);
    matching.Add(m, noMatch);
    matchingGrep.Add(m, GrepCount(large, {"-F", kMarker}, grepOut));
    const double b = IndexBuild(buildLarge, buildLarge / "LARGE.INX", "Not room in memory");
    const double headers = GrepCount(large, {"^\\["}, grepOut);
    build.Add(b, headers);
    {
      LineByLine all;
      const double before = IndexBuild(buildLarge, buildLarge / "LARGE.INX", "Not room in memory");
      buildLineByLine.Add(before, headers);
      buildGain.Add(b, before);
    }
    buildMidView.Add(IndexBuild(buildMid, buildMid / "MID.INX", "to Continue"),
                     ViewAllScan(seqMid, 32766));
    {
      const double t = ThresholdSearch(seqLarge, "99999");
      const double v = ViewAllScan(seqMid, 32766);
      LineByLine all;
      threshold.Add(t, ThresholdSearch(seqLarge, "99999"));
      viewAll.Add(v, ViewAllScan(seqMid, 32766));
    }
    {
      auto search = [&] {
        return RunHeadless(seqLarge, [&](MemoryTerminal& t) {
          ChooseCatalog1(t);
          KeywordSearch(t, words[0]);
        });
      };
      const double first = LongestWithoutPoll(search());
      LineByLine all;
      pollGap.Add(first, LongestWithoutPoll(search()));
    }
    for (size_t k = 0; haveQuery && k < queryWords.size(); ++k) {
      const double q = QueryCount(query, large, "--keyword", queryWords[k], grepOut);
      queries[k].Add(q, GrepTo(large, queryWords[k], grepOut));
    }
  }

  std::printf("%-50s %23s  %-12s %23s  %17s\n", "measure (headless unless said), ms",
              "librix min med max", "anchor", "min med max", "ratio min med max");
  for (size_t k = 0; k < words.size(); ++k) {
    LargeRow("sequential keyword search " + words[k] + ", no match", searches[k], "grep -c -F",
             1.2);
    LargeRow("  line by line", lineByLine[k], "grep -c -F", 0);
    LargeRow("  text first beside line by line", gain[k], "line by line", 0);
  }
  LargeRow(std::string("keyword ") + kMarker + ", 1 in 1,000, F3 at each", matching, "no match",
           1.5);
  LargeRow(std::string("the same beside grep"), matchingGrep, "grep -c -F", 0);
  LargeRow("index build pass, beyond the entry limit", build, "grep -c ^\\[", 1.2);
  LargeRow("  line by line", buildLineByLine, "grep -c ^\\[", 0);
  LargeRow("  counting in bulk beside line by line", buildGain, "line by line", 0);
  LargeRow("index build, 32,766 entries (file written)", buildMidView, "View All", 2.0);
  LargeRow("longest time without a keyboard poll, " + words[0], pollGap, "line by line", 0);
  LargeRow("threshold search Total Count >= 99999", threshold, "line by line", 0);
  LargeRow("View All, 32,766 entries, F3 at each", viewAll, "line by line", 0);
  if (haveQuery) {
    for (size_t k = 0; k < queryWords.size(); ++k) {
      LargeRow("librix-query --count --keyword " + queryWords[k], queries[k], "grep -c -F", 1.2);
    }
  } else {
    std::printf("librix-query: skipped (no binary at %s)\n", query.c_str());
  }

  if (tmux) {
    if (!fs::exists(librix) || std::system("tmux -V >/dev/null 2>&1") != 0) {
      std::printf("\ntmux: skipped (no tmux, or no librix binary at %s)\n", librix.c_str());
    } else {
      for (const std::string& w : words) {
        Paired inTmux, overHead;
        for (int i = 0; i < std::min(runs, 5); ++i) {
          const double head = SequentialSearch(seqLarge, w);
          const double g = Grep(large, w);
          const std::optional<double> t = TmuxSearch(seqLarge, librix, w);
          if (!t) throw std::runtime_error("tmux run failed");
          inTmux.Add(*t, g);
          overHead.Add(*t, head);
        }
        LargeRow("in tmux through ncurses: " + w, inTmux, "grep -c -F", 1.2);
        LargeRow("  the same beside headless", overHead, "headless", 0);
      }
    }
  }

  const long rssTen = SearchRss(self, seqTen);
  const long rssLarge = SearchRss(self, seqLarge);
  std::printf(
      "\npeak RSS of a sequential search (own process): %s catalog %ld KB, %s catalog %ld KB "
      "(target: under 16384 KB, flat in catalog size) %s\n",
      Mb(tenBytes).c_str(), rssTen, Mb(largeBytes).c_str(), rssLarge,
      rssLarge < 16384 && std::labs(rssLarge - rssTen) <= 1024 ? "met" : "MISSED");
}

int Main(int argc, char** argv) {
  int runs = 7;
  std::string work;
  bool keep = false;
  bool tmux = true;
  bool largeRun = false;
  int64_t largeEntries = 1000000;
  std::string self = fs::canonical("/proc/self/exe").string();
  std::string librix = (fs::path(self).parent_path().parent_path() / "librix").string();
  const std::string query = (fs::path(self).parent_path().parent_path() / "librix-query").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rss-child" && i + 1 < argc) {
      SequentialSearch(argv[i + 1]);
      return 0;
    }
    // One phase alone, for a profiler: a directory as the benchmark lays it out.
    if (arg == "--profile-build" && i + 2 < argc) {
      for (int k = 0; k < 10; ++k) IndexBuild(argv[i + 1], argv[i + 2], nullptr);
      return 0;
    }
    if (arg == "--profile-sequential" && i + 1 < argc) {
      const std::string word = i + 2 < argc ? argv[i + 2] : kWord;
      for (int k = 0; k < 20; ++k) SequentialSearch(argv[i + 1], word);
      return 0;
    }
    if (arg == "--profile-indexed" && i + 1 < argc) {
      for (int k = 0; k < 100; ++k) IndexedSearchFromFile(argv[i + 1]);
      return 0;
    }
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--librix" && i + 1 < argc) {
      librix = argv[++i];
    } else if (arg == "--no-tmux") {
      tmux = false;
    } else if (arg == "--large") {
      largeRun = true;
    } else if (arg == "--large-entries" && i + 1 < argc) {
      largeRun = true;
      largeEntries = std::max<int64_t>(kMarkerEvery, std::atoll(argv[++i]));
    } else {
      std::cerr << "usage: librix_whole_run [--runs N] [--work DIR] [--keep] [--librix PATH] "
                   "[--no-tmux] [--large] [--large-entries N]\n";
      return 2;
    }
  }
  const fs::path root = ScratchDirectory(work, "librix-bench");
  if (largeRun) {
    std::printf("librix whole-run benchmark, large catalog: %d runs of each, min / median / max\n",
                runs);
    std::printf("machine: %u processors (nproc), %s\n", std::thread::hardware_concurrency(),
                CpuModel().c_str());
    std::printf("work directory: %s\n", root.c_str());
    RunLarge(root, runs, tmux, librix, query, self, largeEntries);
    if (!keep) fs::remove_all(root);
    return 0;
  }
  fs::create_directories(root / "catalogs");
  const fs::path cats = root / "catalogs";

  std::printf("librix whole-run benchmark: %d runs of each, medians\n", runs);
  std::printf("machine: %u processors (nproc), %s\n", std::thread::hardware_concurrency(),
              CpuModel().c_str());
  std::printf("work directory: %s\n\n", root.c_str());

  // The catalogs, generated once.
  const int64_t bigBytes = Generate(cats / "BIG.CAT", 300000, 1);
  const int64_t midBytes = Generate(cats / "MID.CAT", 32766, 2);
  Generate(cats / "LIM.CAT", 32765, 2);
  const int64_t tenBytes = Generate(cats / "TEN.CAT", 30000, 3);
  const int64_t smallBytes = Generate(cats / "SMALL.CAT", 30, 4);
  std::printf(
      "catalogs: 300,000 entries %s, 32,766 entries %s, 30,000 entries %s, 30 entries %.1f KB\n\n",
      Mb(bigBytes).c_str(), Mb(midBytes).c_str(), Mb(tenBytes).c_str(),
      static_cast<double>(smallBytes) / 1e3);

  auto dirWith = [&](const std::string& name, const std::string& catalog, bool tooLarge) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    Link(cats / catalog, dir / catalog);
    if (tooLarge) WriteTooLargeIndex(dir / (catalog.substr(0, catalog.size() - 3) + "INX"));
    return dir;
  };
  const fs::path seqBig = dirWith("seq-big", "BIG.CAT", true);
  const fs::path seqTen = dirWith("seq-ten", "TEN.CAT", true);
  const fs::path seqMid = dirWith("seq-mid", "MID.CAT", true);
  const fs::path idxMid = dirWith("idx-mid", "MID.CAT", false);
  const fs::path idxFile = dirWith("idx-file", "LIM.CAT", false);
  const fs::path buildMid = dirWith("build-mid", "MID.CAT", false);
  const fs::path buildBig = dirWith("build-big", "BIG.CAT", false);
  IndexBuild(idxFile, idxFile / "LIM.INX", "to Continue");

  // Start-up directories: 20 catalogs with their indexes, copies of one.
  auto startDir = [&](const std::string& name, const std::string& catalog) {
    const fs::path dir = root / name;
    fs::create_directories(dir);
    const fs::path one = dirWith(name + "-one", catalog, false);
    const std::string base = catalog.substr(0, catalog.size() - 4);
    IndexBuild(one, one / (base + ".INX"), "to Continue");
    for (int k = 1; k <= 20; ++k) {
      char stem[16];
      std::snprintf(stem, sizeof stem, "C%02d", k);
      fs::copy_file(cats / catalog, dir / (std::string(stem) + ".CAT"),
                    fs::copy_options::overwrite_existing);
      fs::copy_file(one / (base + ".INX"), dir / (std::string(stem) + ".INX"),
                    fs::copy_options::overwrite_existing);
      SetFixedTime(dir / (std::string(stem) + ".CAT"));
    }
    return dir;
  };
  const fs::path startSmall = startDir("start-small", "SMALL.CAT");
  const fs::path startTen = startDir("start-ten", "TEN.CAT");

  // Warm the page cache and check every script once.
  SequentialSearch(seqBig);
  Grep(cats / "BIG.CAT");
  SequentialSearch(seqMid);
  IndexedSearchesAfterBuild(idxMid, idxMid / "MID.INX");
  IndexedSearchFromFile(idxFile);
  StartUp(startSmall);
  StartUp(startTen);

  std::vector<double> seqBigT, grepBigT, seqMidT, grepMidT, seqTenT, idxFirstT, idxAgainT, idxFileT,
      buildMidT, buildBigT, startSmallT, startTenT, readFloorT, writeFloorT;
  std::string indexBytes;
  {
    std::ifstream in(buildMid / "MID.INX", std::ios::binary);
    indexBytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Each run measures the things compared back to back, and each ratio is
  // the median of the runs' own ratios: this machine's speed drifts over
  // seconds, and a ratio of two medians taken at different moments would
  // carry the drift.
  std::vector<double> seqGrepBigR, seqGrepMidR, idxFileR, idxFirstR, idxAgainR, buildMidR,
      buildBigR, startR;
  for (int i = 0; i < runs; ++i) {
    seqBigT.push_back(SequentialSearch(seqBig));
    grepBigT.push_back(Grep(cats / "BIG.CAT"));
    buildBigT.push_back(IndexBuild(buildBig, buildBig / "BIG.INX", "Not room in memory"));
    seqGrepBigR.push_back(seqBigT.back() / grepBigT.back());
    buildBigR.push_back(buildBigT.back() / seqBigT.back());
    seqMidT.push_back(SequentialSearch(seqMid));
    grepMidT.push_back(Grep(cats / "MID.CAT"));
    const auto [first, again] = IndexedSearchesAfterBuild(idxMid, idxMid / "MID.INX");
    idxFileT.push_back(IndexedSearchFromFile(idxFile));
    idxFirstT.push_back(first);
    idxAgainT.push_back(again);
    buildMidT.push_back(IndexBuild(buildMid, buildMid / "MID.INX", "to Continue"));
    seqGrepMidR.push_back(seqMidT.back() / grepMidT.back());
    idxFileR.push_back(idxFileT.back() / seqMidT.back());
    idxFirstR.push_back(idxFirstT.back() / seqMidT.back());
    idxAgainR.push_back(idxAgainT.back() / seqMidT.back());
    buildMidR.push_back(buildMidT.back() / seqMidT.back());
    seqTenT.push_back(SequentialSearch(seqTen));
    startSmallT.push_back(StartUp(startSmall));
    startTenT.push_back(StartUp(startTen));
    startR.push_back(startTenT.back() / startSmallT.back());
    readFloorT.push_back(ReadFileAlone(idxFile / "LIM.INX"));
    writeFloorT.push_back(FlushedWriteAlone(buildMid, indexBytes));
  }
  const double seqBigM = Median(seqBigT), grepBigM = Median(grepBigT);
  const double seqMidM = Median(seqMidT), grepMidM = Median(grepMidT);
  const double idxFirstM = Median(idxFirstT), idxAgainM = Median(idxAgainT);
  const double idxFileM = Median(idxFileT);
  const double buildMidM = Median(buildMidT), buildBigM = Median(buildBigT);
  const double startSmallM = Median(startSmallT), startTenM = Median(startTenT);

  std::printf("%-52s %12s %12s  %7s  %-10s\n", "measure (headless unless said)", "librix", "beside",
              "ratio", "target");
  const double seqGrepBig = Median(seqGrepBigR);
  Row("sequential keyword search, 300,000 entries", seqBigM, Ms(grepBigM) + " grep", seqGrepBig,
      "<= 2.0", seqGrepBig <= 2.0);
  Row("sequential keyword search, 32,766 entries", seqMidM, Ms(grepMidM) + " grep",
      Median(seqGrepMidR), "(none)", true);
  const double loadedRatio = Median(idxFileR), firstRatio = Median(idxFirstR),
               againRatio = Median(idxAgainR);
  Row("indexed search, 32,765 entries, index loaded", idxFileM, Ms(seqMidM) + " seq ", loadedRatio,
      "< 0.020", loadedRatio < 0.02);
  Row("indexed search, 32,766 entries, after its build", idxFirstM, Ms(seqMidM) + " seq ",
      firstRatio, "< 0.020", firstRatio < 0.02);
  Row("indexed search, 32,766 entries, CONTINUE SAME", idxAgainM, Ms(seqMidM) + " seq ", againRatio,
      "< 0.020", againRatio < 0.02);
  // The build target is for the catalog of the sequential target (the
  // 300,000 entries); this one writes a full index file.
  Row("index build, 32,766 entries (file written)", buildMidM, Ms(seqMidM) + " seq ",
      Median(buildMidR), "(none)", true);
  const double buildBigRatio = Median(buildBigR);
  Row("index build, 300,000 entries (beyond the limit)", buildBigM, Ms(seqBigM) + " seq ",
      buildBigRatio, "<= 1.0", buildBigRatio <= 1.0);
  Row("start-up, 20 catalogs of 10 MB with indexes", startTenM, Ms(startSmallM) + " 10KB",
      Median(startR), "~1 (noise)", true);
  std::printf("    (sequential search, 30,000 entries %s: %s)\n", Mb(tenBytes).c_str(),
              Ms(Median(seqTenT)).c_str());
  const double readFloorM = Median(readFloorT), writeFloorM = Median(writeFloorT);
  std::printf(
      "    (the file operations alone: reading the 32,765-entry index file %s, %.3f of the\n"
      "     sequential search; writing, flushing and renaming the 32,766-entry one %s, %.2f)\n",
      Ms(readFloorM).c_str(), readFloorM / seqMidM, Ms(writeFloorM).c_str(), writeFloorM / seqMidM);

  const long rssTen = SearchRss(self, seqTen);
  const long rssBig = SearchRss(self, seqBig);
  std::printf(
      "\npeak RSS of a sequential search (own process): %s catalog %ld KB, %s catalog %ld KB, "
      "difference %ld KB  (target: within 1024 KB, both under 16384 KB) %s\n",
      Mb(tenBytes).c_str(), rssTen, Mb(bigBytes).c_str(), rssBig, rssBig - rssTen,
      std::labs(rssBig - rssTen) <= 1024 && rssBig < 16384 && rssTen < 16384 ? "met" : "MISSED");

  if (tmux) {
    if (!fs::exists(librix) || std::system("tmux -V >/dev/null 2>&1") != 0) {
      std::printf("\ntmux: skipped (no tmux, or no librix binary at %s)\n", librix.c_str());
    } else {
      // Each tmux run beside a headless run right before it.
      std::vector<double> tmuxT, headT, tmuxR;
      for (int i = 0; i < std::min(runs, 5); ++i) {
        headT.push_back(SequentialSearch(seqBig));
        const std::optional<double> t = TmuxSearch(seqBig, librix);
        if (!t) throw std::runtime_error("tmux run failed");
        tmuxT.push_back(*t);
        tmuxR.push_back(*t / headT.back());
      }
      const double tmuxM = Median(tmuxT), tmuxRatio = Median(tmuxR);
      std::printf("\n");
      Row("sequential search in tmux, ncurses, 300,000 entries", tmuxM, Ms(Median(headT)) + " head",
          tmuxRatio, "<= 1.2", tmuxRatio <= 1.2);
    }
  }
  if (!keep) fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace librix::bench

int main(int argc, char** argv) {
  return librix::bench::GuardedMain("librix_whole_run", librix::bench::Main, argc, argv);
}
