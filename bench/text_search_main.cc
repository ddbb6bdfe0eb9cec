// librix_text_search: the raw-buffer text finder and the line counter, timed
// beside grep on the same generated catalog, in the same loop.
//
// Each way of finding reads the catalog as the line reader does (256 KiB
// reads into one buffer, the last bytes kept before the next read) and finds
// every place of the text; the time is the whole pass, and its finding part
// alone. The line counter counts the same file's lines and header lines; the
// line reader cutting every line is its anchor beside grep -c '^\['. Each run
// measures everything back to back; a ratio is taken within one run and the
// figures are min / median / max over the runs.
//
//   librix_text_search [--entries N] [--runs R] [--catalog FILE] [--work DIR] [--keep]
//                      [--words W1,W2,...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_common.h"
#include "catalog/cpu_features.h"
#include "catalog/line_reader.h"
#include "catalog/text_finder.h"
#include "catalog/whole_lines.h"
#include "catalog_generator.h"
#include "horspool.h"
#include "line_counter.h"
#include "platform/platform.h"

extern char** environ;

namespace librix::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

struct Spread {
  double min = 0, median = 0, max = 0;
};

Spread SpreadOf(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  s.min = v.front();
  s.max = v.back();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return s;
}

// --- Passes over the file ------------------------------------------------------

constexpr size_t kReadBytes = LineReader::kBufferBytes;
constexpr size_t kPage = 4096;

// A buffer whose reads land on a page boundary, with room for the bytes
// kept from the read before just below it. The kernel copies a read 3 times
// slower when its target lies 1 to 31 bytes past the source modulo 4096
// (4K aliasing, measured here: 2.1 GB/s instead of 6.8), and a 256 KiB
// vector of the C library starts 16 bytes into a page: every pass reads
// into page-aligned memory, as grep does, so that they compare fairly.
class ReadBuffer {
 public:
  ReadBuffer() : memory_(static_cast<char*>(std::aligned_alloc(kPage, kPage + kReadBytes))) {
    if (memory_ == nullptr) throw std::bad_alloc();
  }
  ~ReadBuffer() { std::free(memory_); }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  char* target() const { return memory_ + kPage; }  // where a read goes

 private:
  char* memory_;
};

struct PassTime {
  double whole = 0;  // reading and working
  double work = 0;   // working alone
  int64_t found = 0;
};

// Reads the file in the line reader's reads, the last `keep` bytes of each
// kept just before the next one. `work` sees the bytes after each read and
// how many of them were kept from the read before.
PassTime ReadPass(const fs::path& file, size_t keep,
                  const std::function<int64_t(const char*, size_t, size_t)>& work) {
  if (keep > kPage) throw std::runtime_error("keep too long");
  ReadBuffer buffer;
  const Clock::time_point start = Clock::now();
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  PassTime t;
  size_t held = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.target(), kReadBytes);
    if (got < 0) throw std::runtime_error("read");
    if (got == 0) break;
    char* data = buffer.target() - held;
    const size_t size = held + static_cast<size_t>(got);
    const Clock::time_point a = Clock::now();
    t.found += work(data, size, held);
    t.work += Seconds(a, Clock::now());
    const size_t next = std::min(keep, size);
    std::memmove(buffer.target() - next, data + size - next, next);
    held = next;
  }
  ::close(fd);
  t.whole = Seconds(start, Clock::now());
  return t;
}

// Every place of the text: bytes kept between reads are the text's length
// less one, so a place across two reads is found once.
template <class Finder>
PassTime FindPass(const fs::path& file, const Finder& finder) {
  const size_t n = finder.text().size();
  return ReadPass(file, n - 1, [&](const char* data, size_t size, size_t) {
    int64_t found = 0;
    for (size_t at = finder.Find(data, size); at != Finder::npos;
         at = finder.Find(data, size, at + 1)) {
      ++found;
    }
    return found;
  });
}

PassTime CountPass(const fs::path& file, bool wide) {
  LineCounter counter;
  counter.UseWideCompare(wide);
  PassTime t = ReadPass(file, 0, [&](const char* data, size_t size, size_t) {
    counter.Feed(std::string_view(data, size));
    return int64_t{0};
  });
  counter.Finish();
  t.found = counter.tally().headers;
  return t;
}

// The lines and header lines of each read by CountWholeLines (a read
// starts at a line start as often as not; only the time counts here).
PassTime WholeLinesPass(const fs::path& file, CompareWidth width) {
  int64_t headers = 0;
  PassTime t = ReadPass(file, 0, [&](const char* data, size_t size, size_t) {
    headers += CountWholeLines(std::string_view(data, size), width).headers;
    return int64_t{0};
  });
  t.found = headers;
  return t;
}

// Finding and counting in one pass over each read: what a text-first search
// that counts every line would do.
PassTime FindAndCountPass(const fs::path& file, const TextFinder& finder) {
  LineCounter counter;
  const size_t n = finder.text().size();
  PassTime t = ReadPass(file, n - 1, [&](const char* data, size_t size, size_t fresh) {
    int64_t found = 0;
    for (size_t at = finder.Find(data, size); at != TextFinder::npos;
         at = finder.Find(data, size, at + 1)) {
      ++found;
    }
    counter.Feed(std::string_view(data + fresh, size - fresh));
    return found;
  });
  counter.Finish();
  return t;
}

// The same with the reads done by a second thread into a ring of buffers,
// so that the kernel's copy of the file overlaps the finding and counting:
// what a text-first search could do if reading alone were its floor.
PassTime FindAndCountReadAhead(const fs::path& file, const TextFinder& finder) {
  constexpr int kRing = 4;
  const size_t keep = finder.text().size() - 1;
  struct Slot {
    ReadBuffer bytes;
    size_t size = 0;
    bool full = false;
    bool last = false;
  };
  std::array<Slot, kRing> ring;
  std::mutex mutex;
  std::condition_variable changed;
  const Clock::time_point start = Clock::now();
  const int fd = ::open(file.c_str(), O_RDONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + file.string());
  std::thread reader([&] {
    for (int k = 0;; k = (k + 1) % kRing) {
      Slot& slot = ring[static_cast<size_t>(k)];
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !slot.full; });
      }
      size_t got = 0;
      while (got < kReadBytes) {
        const ssize_t r = ::read(fd, slot.bytes.target() + got, kReadBytes - got);
        if (r <= 0) break;
        got += static_cast<size_t>(r);
      }
      std::lock_guard<std::mutex> lock(mutex);
      slot.size = got;
      slot.last = got < kReadBytes;
      slot.full = true;
      changed.notify_all();
      if (slot.last) return;
    }
  });
  LineCounter counter;
  PassTime t;
  std::vector<char> held(keep);
  size_t heldSize = 0;
  for (int k = 0;; k = (k + 1) % kRing) {
    Slot& slot = ring[static_cast<size_t>(k)];
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return slot.full; });
    }
    const Clock::time_point a = Clock::now();
    // The kept bytes of the read before go in front of this one.
    char* data = slot.bytes.target() - heldSize;
    std::memcpy(data, held.data(), heldSize);
    const size_t size = heldSize + slot.size;
    for (size_t at = finder.Find(data, size); at != TextFinder::npos;
         at = finder.Find(data, size, at + 1)) {
      ++t.found;
    }
    counter.Feed(std::string_view(data + heldSize, slot.size));
    heldSize = std::min(keep, size);
    std::memcpy(held.data(), data + size - heldSize, heldSize);
    t.work += Seconds(a, Clock::now());
    const bool last = slot.last;
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot.full = false;
      changed.notify_all();
    }
    if (last) break;
  }
  reader.join();
  ::close(fd);
  counter.Finish();
  t.whole = Seconds(start, Clock::now());
  return t;
}

double ReadAlone(const fs::path& file) {
  return ReadPass(file, 0, [](const char*, size_t, size_t) { return int64_t{0}; }).whole;
}

// The line reader cutting every line, with the header test: the per-line
// floor of today's pass.
PassTime ReaderPass(const fs::path& file) {
  Platform platform(file.parent_path().string());
  LineReader reader(platform);
  const Clock::time_point start = Clock::now();
  PassTime t;
  for (;;) {
    int16_t endFlag = 0;
    const std::string_view line = reader.ReadLine(file.filename().string(), endFlag);
    if (endFlag != 0) break;
    if (!line.empty() && line[0] == '[') ++t.found;
  }
  t.whole = Seconds(start, Clock::now());
  return t;
}

// grep's output goes to a file: with its standard output on /dev/null, GNU
// grep stops at the first match, as -q does.
double Grep(const std::vector<std::string>& argv, int expectStatus) {
  static const std::string out =
      (fs::temp_directory_path() / ("librix-grep-" + std::to_string(::getpid()))).string();
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    throw std::runtime_error("cannot start grep");
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid");
  const double t = Seconds(start, Clock::now());
  fs::remove(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expectStatus) {
    throw std::runtime_error("grep " + argv[argv.size() - 2] + ": unexpected status");
  }
  return t;
}

// --- Report ----------------------------------------------------------------------

std::string Ms(const Spread& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%7.1f %7.1f %7.1f", s.min * 1e3, s.median * 1e3, s.max * 1e3);
  return text;
}

std::string Ratio(const Spread& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.2f %5.2f %5.2f", s.min, s.median, s.max);
  return text;
}

struct Series {
  std::vector<double> times;
  std::vector<double> ratios;
  std::vector<double> work;
};

std::string CpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

const char* WidthName(CompareWidth width) {
  switch (width) {
    case CompareWidth::k64:
      return "AVX-512";
    case CompareWidth::k32:
      return "AVX2";
    default:
      return "SSE2";
  }
}

// The ways of finding compared: the finder's filter on the text's rarest
// pair (what searches use) or on its first and last bytes, memmem, Horspool.
enum class WayKind { kRarest, kFirstLast, kMemmem, kHorspool };

// A way of finding, the filter's at a compare width.
struct Way {
  WayKind kind;
  CompareWidth width = CompareWidth::kBest;
};

std::string WayName(const Way& way) {
  switch (way.kind) {
    case WayKind::kRarest:
      return std::string("rarest two bytes, ") + WidthName(way.width);
    case WayKind::kFirstLast:
      return std::string("first/last bytes, ") + WidthName(way.width);
    case WayKind::kMemmem:
      return "glibc memmem";
    case WayKind::kHorspool:
      return "Horspool";
  }
  return "?";
}

PassTime FindPassBy(const fs::path& file, const std::string& text, const Way& way) {
  switch (way.kind) {
    case WayKind::kHorspool:
      return FindPass(file, bench::HorspoolFinder(text));
    case WayKind::kMemmem:
      return FindPass(file, TextFinder(text, TextFinder::Method::kMemmem));
    default:
      break;
  }
  TextFinder finder = way.kind == WayKind::kFirstLast && text.size() >= 2
                          ? TextFinder(text, PairPlaces{0, text.size() - 1})
                          : TextFinder(text, TextFinder::Method::kPairFilter);
  finder.UseCompareWidth(way.width);
  return FindPass(file, finder);
}

int Main(int argc, char** argv) {
  int64_t entries = 1000000;
  int runs = 7;
  std::string catalog;
  std::string work;
  bool keep = false;
  std::string wordList;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--entries" && i + 1 < argc) {
      entries = std::atoll(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--catalog" && i + 1 < argc) {
      catalog = argv[++i];
    } else if (arg == "--work" && i + 1 < argc) {
      work = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--words" && i + 1 < argc) {
      wordList = argv[++i];
    } else {
      std::cerr << "usage: librix_text_search [--entries N] [--runs R] [--catalog FILE] "
                   "[--work DIR] [--keep] [--words W1,W2,...]\n";
      return 2;
    }
  }
  fs::path file;
  fs::path root;
  if (!catalog.empty()) {
    file = fs::absolute(catalog);
    keep = true;
  } else {
    root = ScratchDirectory(work, "librix-text");
    fs::create_directories(root);
    file = root / "BIG.CAT";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    GeneratorOptions options;
    options.entries = entries;
    options.seed = 1;
    options.extraDescriptionLines = 2;
    options.markerEvery = 1000;
    WriteCatalog(out, options);
    if (!out) throw std::runtime_error("cannot write " + file.string());
  }
  const auto bytes = static_cast<double>(fs::file_size(file));
  std::printf("librix text search benchmark: %d runs, min / median / max\n", runs);
  std::printf("machine: %u processors, %s, AVX2 %s\n", std::thread::hardware_concurrency(),
              CpuModel().c_str(), cpu::HaveAvx2() ? "yes" : "no");
  std::printf("catalog: %s, %.1f MB%s\n\n", file.c_str(), bytes / 1e6,
              catalog.empty() ? " (1 entry in 1,000 has the keyword XYLOGRAPH)" : "");

  // The three words that match nothing, the keyword of 1 entry in
  // 1,000, then texts of other lengths (prefixes of one text) for the choice
  // by length.
  std::vector<std::string> words = {"ZZZQQ", "NOSUCHWORD", "MODEMX", "XYLOGRAPH"};
  const std::string longText = "NOSUCHWORDINTHISCATALOG";
  for (const size_t n : {2, 3, 4, 6, 8, 12, 16, 23}) words.push_back(longText.substr(0, n));
  if (!wordList.empty()) {
    words.clear();
    std::istringstream list(wordList);
    for (std::string w; std::getline(list, w, ',');) {
      if (!w.empty()) words.push_back(w);
    }
  }
  using Width = CompareWidth;
  const std::vector<Way> methods = {
      {WayKind::kFirstLast, Width::k64}, {WayKind::kFirstLast, Width::k32},
      {WayKind::kFirstLast, Width::k16}, {WayKind::kRarest, Width::k64},
      {WayKind::kRarest, Width::k32},    {WayKind::kRarest, Width::k16},
      {WayKind::kMemmem, Width::kBest},  {WayKind::kHorspool, Width::kBest}};

  // Warm the page cache; check that every way finds the same places.
  ReadAlone(file);
  std::map<std::string, int64_t> places;
  for (const std::string& w : words) {
    for (const Way& way : methods) {
      const int64_t found = FindPassBy(file, w, way).found;
      if (places.count(w) != 0 && places[w] != found) {
        throw std::runtime_error("the ways of finding disagree on " + w);
      }
      places[w] = found;
    }
  }

  std::map<std::string, Series> series;  // by "word|method"
  Series readS, grepHeadS, readerS, countWideS, countNarrowS;
  std::map<CompareWidth, Series> wholeS;
  std::map<std::string, Series> grepS, pipelineS, aheadS;
  for (int r = 0; r < runs; ++r) {
    readS.times.push_back(ReadAlone(file));
    for (const std::string& w : words) {
      const double g = Grep({"grep", "-c", "-F", w, file.string()}, places[w] > 0 ? 0 : 1);
      grepS[w].times.push_back(g);
      for (const Way& way : methods) {
        const PassTime t = FindPassBy(file, w, way);
        Series& s = series[w + "|" + WayName(way)];
        s.times.push_back(t.whole);
        s.work.push_back(t.work);
        s.ratios.push_back(t.whole / g);
      }
      if (w.size() >= 5) {
        const PassTime t = FindAndCountPass(file, TextFinder(w));
        pipelineS[w].times.push_back(t.whole);
        pipelineS[w].work.push_back(t.work);
        pipelineS[w].ratios.push_back(t.whole / g);
        const PassTime ahead = FindAndCountReadAhead(file, TextFinder(w));
        if (ahead.found != places[w]) throw std::runtime_error("read-ahead pass: wrong count");
        aheadS[w].times.push_back(ahead.whole);
        aheadS[w].work.push_back(ahead.work);
        aheadS[w].ratios.push_back(ahead.whole / g);
      }
    }
    const double gh = Grep({"grep", "-c", "^\\[", file.string()}, 0);
    grepHeadS.times.push_back(gh);
    const PassTime wide = CountPass(file, true);
    countWideS.times.push_back(wide.whole);
    countWideS.work.push_back(wide.work);
    countWideS.ratios.push_back(wide.whole / gh);
    const PassTime narrow = CountPass(file, false);
    countNarrowS.times.push_back(narrow.whole);
    countNarrowS.work.push_back(narrow.work);
    countNarrowS.ratios.push_back(narrow.whole / gh);
    for (const CompareWidth width : {CompareWidth::k64, CompareWidth::k32, CompareWidth::k16}) {
      const PassTime whole = WholeLinesPass(file, width);
      wholeS[width].times.push_back(whole.whole);
      wholeS[width].work.push_back(whole.work);
      wholeS[width].ratios.push_back(whole.whole / gh);
    }
    const PassTime reader = ReaderPass(file);
    readerS.times.push_back(reader.whole);
    readerS.ratios.push_back(reader.whole / gh);
  }

  const Spread read = SpreadOf(readS.times);
  std::printf("reading the file alone (256 KiB reads): %s ms, %.1f GB/s (median)\n\n",
              Ms(read).c_str(), bytes / read.median / 1e9);
  std::printf("%-12s %-24s %23s %23s %17s %9s\n", "text", "way", "whole pass ms",
              "finding alone ms", "/ grep -c -F", "GB/s");
  for (const std::string& w : words) {
    const Spread g = SpreadOf(grepS[w].times);
    std::printf("%-12s %-24s %23s %23s %17s %9.1f   (%lld places)\n", w.c_str(), "grep -c -F",
                Ms(g).c_str(), "", "", bytes / g.median / 1e9, static_cast<long long>(places[w]));
    for (const Way& way : methods) {
      const Series& s = series[w + "|" + WayName(way)];
      const Spread t = SpreadOf(s.times);
      const Spread k = SpreadOf(s.work);
      std::printf("%-12s %-24s %23s %23s %17s %9.1f\n", "", WayName(way).c_str(), Ms(t).c_str(),
                  Ms(k).c_str(), Ratio(SpreadOf(s.ratios)).c_str(), bytes / k.median / 1e9);
    }
    if (pipelineS.count(w) != 0) {
      const Series& s = pipelineS[w];
      std::printf("%-12s %-24s %23s %23s %17s\n", "", "best + line count",
                  Ms(SpreadOf(s.times)).c_str(), Ms(SpreadOf(s.work)).c_str(),
                  Ratio(SpreadOf(s.ratios)).c_str());
      const Series& a = aheadS[w];
      std::printf("%-12s %-24s %23s %23s %17s\n", "", "the same, read-ahead",
                  Ms(SpreadOf(a.times)).c_str(), Ms(SpreadOf(a.work)).c_str(),
                  Ratio(SpreadOf(a.ratios)).c_str());
    }
  }
  std::printf("\n%-37s %23s %23s %17s %9s\n", "counting lines and headers", "whole pass ms",
              "counting alone ms", "/ grep -c '^\\['", "GB/s");
  const Spread gh = SpreadOf(grepHeadS.times);
  std::printf("%-37s %23s %23s %17s %9.1f\n", "grep -c '^\\['", Ms(gh).c_str(), "", "",
              bytes / gh.median / 1e9);
  for (const auto& [name, s] : {std::pair<const char*, Series*>{"line counter, AVX2", &countWideS},
                                {"line counter, SSE2", &countNarrowS}}) {
    const Spread k = SpreadOf(s->work);
    std::printf("%-37s %23s %23s %17s %9.1f\n", name, Ms(SpreadOf(s->times)).c_str(), Ms(k).c_str(),
                Ratio(SpreadOf(s->ratios)).c_str(), bytes / k.median / 1e9);
  }
  for (auto& [width, series] : wholeS) {
    const Spread k = SpreadOf(series.work);
    std::printf("%-37s %23s %23s %17s %9.1f\n",
                (std::string("whole lines counted, ") + WidthName(width)).c_str(),
                Ms(SpreadOf(series.times)).c_str(), Ms(k).c_str(),
                Ratio(SpreadOf(series.ratios)).c_str(), bytes / k.median / 1e9);
  }
  std::printf("%-37s %23s %23s %17s\n", "line reader, every line cut",
              Ms(SpreadOf(readerS.times)).c_str(), "", Ratio(SpreadOf(readerS.ratios)).c_str());
  if (!keep && !root.empty()) fs::remove_all(root);
  return 0;
}

}  // namespace
}  // namespace librix::bench

int main(int argc, char** argv) {
  return librix::bench::GuardedMain("librix_text_search", librix::bench::Main, argc, argv);
}
