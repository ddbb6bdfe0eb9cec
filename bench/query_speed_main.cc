// librix_query_speed: librix-query beside ripgrep, grep and iconv, each pair
// timed side by side in one loop (the ratios are the medians of each run's
// own ratio), and librix-query's peak memory.
//
//   librix_query_speed [--runs N] [--work DIR] [--keep] [--query PATH] [--entries N]
//
// The catalogs: one of 1,000,000 generated entries (about 418 MB) with a
// keyword in 1 entry of 1,000; a directory of 20 catalogs of about 20 MB
// each (the same kind); one whose only entry has a 50 MB description.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "catalog_generator.h"

extern char** environ;

namespace librix::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kMarker = "XYLOGRAPH";
constexpr int64_t kMarkerEvery = 1000;

struct ChildResult {
  double seconds = 0;
  int status = 0;
  long maxRssKb = 0;
};

// The child's standard output goes to `out` (a file: GNU grep stops at the
// first match when it writes to /dev/null).
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An earlier output is removed before the clock starts: freeing its pages
  // (400 MB after an export) would be charged to whichever command came next.
  std::error_code ec;
  fs::remove(out, ec);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  ChildResult result;
  struct rusage usage {};
  if (::wait4(pid, &result.status, 0, &usage) != pid) throw std::runtime_error("wait4");
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.maxRssKb = usage.ru_maxrss;
  if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) > 1) {
    throw std::runtime_error(argv[0] + " failed: status " + std::to_string(result.status));
  }
  return result;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Paired {
  std::string what, anchor;
  double target = 0;
  std::vector<std::string> ours, theirs;
  std::vector<double> mine, other, ratio;
};

void Print(const Paired& p) {
  const double r = Median(p.ratio);
  const auto [lo, hi] = std::minmax_element(p.ratio.begin(), p.ratio.end());
  std::printf("%-58s %8.1f ms  %-24s %8.1f ms  %5.2f (%4.2f-%4.2f)  <= %.1f %s\n", p.what.c_str(),
              Median(p.mine) * 1e3, p.anchor.c_str(), Median(p.other) * 1e3, r, *lo, *hi, p.target,
              r <= p.target ? "met" : "MISSED");
  std::fflush(stdout);
}

int64_t Generate(const fs::path& path, int64_t entries, uint64_t seed) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  GeneratorOptions options;
  options.entries = entries;
  options.seed = seed;
  options.extraDescriptionLines = 2;
  options.markerEvery = kMarkerEvery;
  options.markerKeyword = kMarker;
  const int64_t bytes = WriteCatalog(out, options);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return bytes;
}

// One entry whose description is `bytes` long, between two ordinary ones.
void WriteLongEntry(const fs::path& path, int64_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Library catalog\r\n\r\n"
         "[72000,2002]    Lib: 12\r\n"
         "MODEM2.ZIP/Bin  Bytes:  99999, Count:  150, 15-Mar-92\r\n\r\n"
         "  Title   : Modem setup strings\r\n"
         "  Keywords: MODEM HAYES INIT\r\n\r\n";
  int64_t written = 0;
  for (int64_t n = 0; written < bytes; ++n) {
    const std::string line = "  Line " + std::to_string(n) +
                             " of the longest description in the forum, " +
                             "with \"quotes\", commas and an accent: caf\x82.\r\n";
    out << line;
    written += static_cast<int64_t>(line.size());
  }
  out << "\r\n[70000,1001]    Lib:  2\r\n"
         "NOTES.TXT/Asc   Bytes: 100000, Count:   40, 01-Jan-92\r\n\r\n"
         "  Title   : Notes\r\n"
         "  Keywords: NOTES\r\n\x1A";
}

int Main(int argc, char** argv) {
  int runs = 7;
  std::string work;
  bool keep = false;
  int64_t entries = 1000000;
  const std::string self = fs::canonical("/proc/self/exe").string();
  std::string query = (fs::path(self).parent_path().parent_path() / "librix-query").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--query" && i + 1 < argc) {
      query = argv[++i];
    } else if (arg == "--entries" && i + 1 < argc) {
      entries = std::max<int64_t>(kMarkerEvery, std::atoll(argv[++i]));
    } else {
      std::cerr << "usage: librix_query_speed [--runs N] [--work DIR] [--keep] [--query PATH] "
                   "[--entries N]\n";
      return 2;
    }
  }
  if (work.empty()) {
    std::string pattern = (fs::temp_directory_path() / "librix-query-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    work = pattern;
  }
  const fs::path root = work;
  const fs::path large = root / "LARGE.CAT";
  const fs::path dir = root / "forum";
  const fs::path longOne = root / "LONG.CAT";
  const fs::path out = root / "out";
  fs::create_directories(dir);
  if (!fs::exists(large)) Generate(large, entries, 1);
  // 20 catalogs of a 50th of the entries each: about 20 MB for 1,000,000.
  for (int k = 0; k < 20; ++k) {
    const fs::path p = dir / ("F" + std::to_string(k) + ".CAT");
    if (!fs::exists(p)) Generate(p, entries / 20, 100 + static_cast<uint64_t>(k));
  }
  if (!fs::exists(longOne)) WriteLongEntry(longOne, 50 << 20);

  std::printf("librix-query beside ripgrep, grep and iconv: %d runs, medians of each run's ratio\n",
              runs);
  cpu_set_t set;
  CPU_ZERO(&set);
  const int usable = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  std::printf("processors usable: %d; large catalog %.1f MB; directory of 20 catalogs %.1f MB\n",
              usable, fs::file_size(large) / 1e6, fs::file_size(dir / "F0.CAT") / 1e6);
  const std::string L = large.string(), D = dir.string(), O = out.string();
  std::vector<Paired> pairs = {
      {"directory, -c --keyword NOSUCHWORD",
       "rg -c -F NOSUCHWORD DIR",
       1.0,
       {query, "-c", "--keyword", "NOSUCHWORD", D},
       {"rg", "-c", "-F", "NOSUCHWORD", D}},
      {"directory, -c --keyword XYLOGRAPH (1 in 1,000)",
       "rg -c -F XYLOGRAPH DIR",
       1.0,
       {query, "-c", "--keyword", kMarker, D},
       {"rg", "-c", "-F", kMarker, D}},
      {"one catalog, -c --keyword NOSUCHWORD",
       "rg -c -F NOSUCHWORD",
       1.0,
       {query, "-c", "--keyword", "NOSUCHWORD", L},
       {"rg", "-c", "-F", "NOSUCHWORD", L}},
      {"one catalog, -c --keyword ZZZQQ",
       "rg -c -F ZZZQQ",
       1.0,
       {query, "-c", "--keyword", "ZZZQQ", L},
       {"rg", "-c", "-F", "ZZZQQ", L}},
      {"-c, no criterion", "grep -c ^\\[", 1.5, {query, "-c", L}, {"grep", "-c", "^\\[", L}},
      {"-c --count-min 1000",
       "grep -c ^\\[",
       1.5,
       {query, "-c", "--count-min", "1000", L},
       {"grep", "-c", "^\\[", L}},
      {"-c --size-max 50000 --count-min 10",
       "grep -c ^\\[",
       1.5,
       {query, "-c", "--size-max", "50000", "--count-min", "10", L},
       {"grep", "-c", "^\\[", L}},
      {"-c -v --keyword XYLOGRAPH",
       "grep -c ^\\[",
       1.5,
       {query, "-c", "-v", "--keyword", kMarker, L},
       {"grep", "-c", "^\\[", L}},
      {"--format csv",
       "iconv -f CP437 -t UTF-8",
       1.5,
       {query, "--format", "csv", L},
       {"iconv", "-f", "CP437", "-t", "UTF-8", L}},
      {"--format text",
       "iconv -f CP437 -t UTF-8",
       1.5,
       {query, L},
       {"iconv", "-f", "CP437", "-t", "UTF-8", L}},
      {"--format json",
       "iconv -f CP437 -t UTF-8",
       1.5,
       {query, "--format", "json", L},
       {"iconv", "-f", "CP437", "-t", "UTF-8", L}},
  };
  // The page cache warm: every file read once before the first run.
  for (const Paired& p : pairs) RunChild(p.theirs, O);
  for (int run = 0; run < runs; ++run) {
    for (Paired& p : pairs) {
      // Alternate which goes first, so that neither always finds the other's traces.
      double a = 0, b = 0;
      if (run % 2 == 0) {
        a = RunChild(p.ours, O).seconds;
        b = RunChild(p.theirs, O).seconds;
      } else {
        b = RunChild(p.theirs, O).seconds;
        a = RunChild(p.ours, O).seconds;
      }
      p.mine.push_back(a);
      p.other.push_back(b);
      p.ratio.push_back(a / b);
    }
  }
  for (const Paired& p : pairs) Print(p);

  // Peak memory, each in a fresh process.
  const std::vector<std::pair<std::string, std::vector<std::string>>> memory = {
      {"-c --keyword NOSUCHWORD, 418 MB", {query, "-c", "--keyword", "NOSUCHWORD", L}},
      {"--format csv, 418 MB", {query, "--format", "csv", L}},
      {"text, 50 MB entry", {query, longOne.string()}},
      {"--format csv, 50 MB entry", {query, "--format", "csv", longOne.string()}},
      {"--format json, 50 MB entry", {query, "--format", "json", longOne.string()}},
      {"--format cat, 50 MB entry", {query, "--format", "cat", longOne.string()}},
      {"directory, -c --keyword XYLOGRAPH", {query, "-c", "--keyword", kMarker, D}},
  };
  for (const auto& [what, args] : memory) {
    const ChildResult r = RunChild(args, O);
    std::printf("peak RSS, %-40s %8ld KB  (%s; output %.1f MB)\n", what.c_str(), r.maxRssKb,
                r.maxRssKb < 16 * 1024 ? "< 16 MB: met" : ">= 16 MB: MISSED",
                fs::file_size(out) / 1e6);
  }
  if (!keep) fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace librix::bench

int main(int argc, char** argv) {
  try {
    return librix::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "librix_query_speed: " << e.what() << "\n";
    return 1;
  }
}
