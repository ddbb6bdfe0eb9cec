// librix_query_speed: librix-query beside ripgrep, grep and iconv, each pair
// timed side by side in one loop (the ratios are the medians of each run's
// own ratio), and librix-query's peak memory.
//
//   librix_query_speed [--runs N] [--work DIR] [--keep] [--query PATH] [--entries N]
//
// The catalogs: one of 1,000,000 generated entries (about 418 MB) with a
// keyword in 1 entry of 1,000; a directory of 20 catalogs of about 20 MB
// each (the same kind); one whose only entry has a 50 MB description.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_common.h"
#include "catalog_generator.h"

namespace librix::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "XYLOGRAPH";
// Also the lowest --entries accepted, so that a newly written LARGE.CAT has at least one marked
// entry. At the default 1,000,000 it has 1,000, and each of the 20 directory catalogs, with 50,000
// entries, has 50.
constexpr int64_t kMarkerEvery = 1000;

// A command of the comparison: one that fails (a status above 1, which
// grep and librix-query give for no match) spoils the figures.
ChildResult RunChecked(const std::vector<std::string>& argv, const std::string& out) {
  const ChildResult result = RunChild(argv, out);
  // A command killed by a signal has no exit status, so WIFEXITED is asked first. The message
  // shows the raw wait status: an exit with 2 reads as 512.
  if (!WIFEXITED(result.status) || WEXITSTATUS(result.status) > 1) {
    throw std::runtime_error(argv[0] + " failed: status " + std::to_string(result.status));
  }
  return result;
}

// One comparison: `what` and `anchor` are the labels printed, `ours` and `theirs` the argument
// lists run, and `target` the highest median ratio of ours to theirs that counts as met.
struct Paired {
  std::string what, anchor;
  double target = 0;
  std::vector<std::string> ours, theirs;
};

// The times of one pair, run by run.
struct Times {
  // Index k of each vector belongs to run k, with ratio = mine / other.
  std::vector<double> mine, other, ratio;
};

void Print(const Paired& p, const Times& t) {
  // This can differ from the ratio of the two medians printed beside it: mine 10, 20, 60 and other
  // 10, 40, 30 give the ratios 1, 0.5 and 2, with median 1, while the medians 20 and 30 would give
  // 0.67.
  const double r = Median(t.ratio);
  // Both iterators are dereferenced below, so there must be at least one run; Main sees to that.
  const auto [lo, hi] = std::minmax_element(t.ratio.begin(), t.ratio.end());
  std::printf("%-58s %8.1f ms  %-24s %8.1f ms  %5.2f (%4.2f-%4.2f)  <= %.1f %s\n", p.what.c_str(),
              Median(t.mine) * 1e3, p.anchor.c_str(), Median(t.other) * 1e3, r, *lo, *hi, p.target,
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
  // Stops after the line that reaches `bytes`, so the description is over by less than one line.
  for (int64_t n = 0; written < bytes; ++n) {
    // Quotes and commas need quoting in CSV, quotes need escaping in JSON, and byte 82 hex is an
    // accented e in code page 437 that takes two bytes in UTF-8.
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
  std::string only;  // measure only the pairs whose name holds this
  const std::string self = fs::canonical("/proc/self/exe").string();
  // Found from the running binary's place, not the working directory:
  // build/bench/librix_query_speed looks for build/librix-query.
  std::string query = (fs::path(self).parent_path().parent_path() / "librix-query").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last fails the test of i + 1 and ends in the usage
    // message.
    if (arg == "--runs" && i + 1 < argc) {
      // atoi gives 0 for text that is no number, which becomes 1 run.
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--query" && i + 1 < argc) {
      query = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--entries" && i + 1 < argc) {
      entries = std::max<int64_t>(kMarkerEvery, std::atoll(argv[++i]));
    } else {
      std::cerr << "usage: librix_query_speed [--runs N] [--work DIR] [--keep] [--query PATH] "
                   "[--entries N] [--only TEXT]\n";
      return 2;
    }
  }
  const fs::path root = ScratchDirectory(work, "librix-query-bench");
  const fs::path large = root / "LARGE.CAT";
  const fs::path dir = root / "forum";
  const fs::path longOne = root / "LONG.CAT";
  const fs::path out = root / "out";
  // Makes `root` too when --work names a directory that does not exist yet.
  fs::create_directories(dir);
  // A catalog already in the directory is used as it stands: --entries only affects files still to
  // be written.
  if (!fs::exists(large)) Generate(large, entries, 1);
  // 20 catalogs of a 50th of the entries each: about 20 MB for 1,000,000.
  for (int k = 0; k < 20; ++k) {
    const fs::path p = dir / ("F" + std::to_string(k) + ".CAT");
    // Seeds 100 to 119 give the directory catalogs content different from one another and from
    // LARGE.CAT, which has seed 1.
    if (!fs::exists(p)) Generate(p, entries / 20, 100 + static_cast<uint64_t>(k));
  }
  if (!fs::exists(longOne)) WriteLongEntry(longOne, 50 << 20);

  std::printf("librix-query beside ripgrep, grep and iconv: %d runs, medians of each run's ratio\n",
              runs);
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this process may run on, a limit its children inherit, not those of the
  // machine; 0 when the call fails.
  const int usable = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  std::printf("processors usable: %d; large catalog %.1f MB; directory of 20 catalogs %.1f MB\n",
              usable, fs::file_size(large) / 1e6, fs::file_size(dir / "F0.CAT") / 1e6);
  const std::string L = large.string(), D = dir.string(), O = out.string();
  // No shell stands between: each string reaches its command as one argument, so grep gets the
  // pattern with a single backslash and counts the lines that start with a bracket, one for each
  // entry.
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
      {"one catalog, -c -i --keyword nosuchword",
       "rg -c -i -F nosuchword",
       1.0,
       {query, "-c", "-i", "--keyword", "nosuchword", L},
       {"rg", "-c", "-i", "-F", "nosuchword", L}},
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
  if (!only.empty()) {
    // A plain, case-sensitive substring test; when nothing matches, `pairs` is empty and the loops
    // over it do nothing. The memory runs apply the same text to their own labels.
    std::erase_if(pairs, [&](const Paired& p) { return p.what.find(only) == std::string::npos; });
  }
  // The page cache warm: every file read once before the first run.
  for (const Paired& p : pairs) RunChecked(p.theirs, O);
  // Sized after the filter, so that times[i] belongs to pairs[i].
  std::vector<Times> times(pairs.size());
  // A run goes through all pairs before the next begins, so a slow spell of the machine spreads
  // over the pairs instead of spoiling all runs of one.
  for (int run = 0; run < runs; ++run) {
    for (size_t i = 0; i < pairs.size(); ++i) {
      const Paired& p = pairs[i];
      // Alternate which goes first, so that neither always finds the other's traces.
      double a = 0, b = 0;
      // With the default 7 runs, ours goes first in runs 0, 2, 4 and 6, theirs in 1, 3 and 5.
      if (run % 2 == 0) {
        a = RunChecked(p.ours, O).seconds;
        b = RunChecked(p.theirs, O).seconds;
      } else {
        b = RunChecked(p.theirs, O).seconds;
        a = RunChecked(p.ours, O).seconds;
      }
      times[i].mine.push_back(a);
      times[i].other.push_back(b);
      times[i].ratio.push_back(a / b);
    }
  }
  for (size_t i = 0; i < pairs.size(); ++i) Print(pairs[i], times[i]);

  // Peak memory, each in a fresh process.
  const std::vector<std::pair<std::string, std::vector<std::string>>> memory = {
      {"-c --keyword NOSUCHWORD, 418 MB", {query, "-c", "--keyword", "NOSUCHWORD", L}},
      {"--format csv, 418 MB", {query, "--format", "csv", L}},
      {"text, 50 MB entry", {query, longOne.string()}},
      {"--format csv, 50 MB entry", {query, "--format", "csv", longOne.string()}},
      {"--format json, 50 MB entry", {query, "--format", "json", longOne.string()}},
      {"--format cat, 50 MB entry", {query, "--format", "cat", longOne.string()}},
      {"--fields description,file --format csv, 50 MB entry",
       {query, "--fields", "description,file", "--format", "csv", longOne.string()}},
      {"--text (every line tested), 50 MB entry", {query, "--text", "NOWHERE", longOne.string()}},
      {"-c --description, 50 MB entry", {query, "-c", "--description", "Line", longOne.string()}},
      {"directory, -c --keyword XYLOGRAPH", {query, "-c", "--keyword", kMarker, D}},
  };
  for (const auto& [what, args] : memory) {
    if (!only.empty() && what.find(only) == std::string::npos) continue;
    // RunChild has the output file created even when the command prints nothing, and it stays
    // until the next run, so its size can be read below.
    const ChildResult r = RunChecked(args, O);
    std::printf("peak RSS, %-40s %8ld KB  (%s; output %.1f MB)\n", what.c_str(), r.maxRssKb,
                r.maxRssKb < 16 * 1024 ? "< 16 MB: met" : ">= 16 MB: MISSED",
                fs::file_size(out) / 1e6);
  }
  // The catalogs go too, so without --keep a later run with the same --work generates them again.
  if (!keep) fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace librix::bench

int main(int argc, char** argv) {
  return librix::bench::GuardedMain("librix_query_speed", librix::bench::Main, argc, argv);
}
