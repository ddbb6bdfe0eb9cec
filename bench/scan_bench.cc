// Hot paths of a pass over a catalog: the line reader, the line cursor, the
// match test, the index build and an indexed search, each over a generated
// catalog in a temporary directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_common.h"
#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/index.h"
#include "catalog/line_cursor.h"
#include "catalog/line_reader.h"
#include "catalog/matching.h"
#include "catalog_generator.h"
#include "screen/memory_terminal.h"
#include "screen/screen.h"
#include "search/browse.h"
#include "search/context.h"
#include "search/index_screens.h"
#include "search/search_loop.h"

namespace librix {
namespace {

namespace fs = std::filesystem;

// One generated catalog of 32,766 entries (about 11 MB), made once.
class CatalogDir {
 public:
  // Writes the catalog into a scratch directory and keeps the byte count that WriteCatalog
  // returns, from which the benchmarks work out their throughput. The fixed seed keeps the input
  // comparable between runs. The stream is local, so it is flushed and closed before a benchmark
  // opens the file.
  CatalogDir() {
    path = bench::ScratchDirectory("", "librix-micro");
    std::ofstream out(path / "MID.CAT", std::ios::binary);
    bench::GeneratorOptions options;
    options.entries = 32766;
    options.seed = 2;
    bytes = bench::WriteCatalog(out, options);
  }
  // The error_code overload reports a failed removal through ec instead of throwing, which in a
  // destructor would end the program.
  ~CatalogDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
  int64_t bytes = 0;
};

// The directory is made at the first call and shared until the process exits. The benchmarks call
// this before their timed loops, so generating the catalog is not measured.
CatalogDir& Catalog() {
  static CatalogDir dir;
  return dir;
}

// One reader serves all iterations, so each pass counts on ReadLine starting again at the first
// line once it has set endFlag.
void BM_LineReader(benchmark::State& state) {
  Platform platform(Catalog().path.string());
  LineReader reader(platform);
  int64_t lines = 0;
  for (auto _ : state) {
    int16_t endFlag = 0;
    for (;;) {
      const std::string_view line = reader.ReadLine("MID.CAT", endFlag);
      if (endFlag != 0) break;
      benchmark::DoNotOptimize(line.data());
      ++lines;
    }
  }
  state.SetBytesProcessed(state.iterations() * Catalog().bytes);
  // The total runs over all iterations; kAvgIterations divides it by their number, giving the
  // lines of one pass.
  state.counters["lines"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LineReader)->Unit(benchmark::kMillisecond);

// The line cursor's steps over every line, every entry handed out.
void BM_CursorSteps(benchmark::State& state) {
  Platform platform(Catalog().path.string());
  for (auto _ : state) {
    // A cursor is used up by one pass, so each iteration makes its own and its construction is
    // timed too. The fixed day keeps the work independent of the date of the run.
    LineCursor cursor(platform, "MID.CAT", DayNumber(95, 6, 15));
    while (cursor.Next() == CursorStep::kEntry) benchmark::DoNotOptimize(cursor.entry().number);
  }
  state.SetBytesProcessed(state.iterations() * Catalog().bytes);
}
BENCHMARK(BM_CursorSteps)->Unit(benchmark::kMillisecond);

CatalogRecord SampleEntry() {
  CatalogRecord record;
  const char* lines[] = {
      "[72487,946]     Lib: 15", "GAME5.LZH/Bin   Bytes: 119790, Count:  316, 22-Jun-86", "",
      "  Title   : no charge VIRUS EDITOR MENU",
      "  Keywords: SCRIPT MENU GAME GAME MENU SHELL TERMINAL FORUM PASCAL NOVELL"};
  // Slots count from 1. Only as many characters as the line has are overwritten: the first line
  // replaces the first 23 of Slot(1), and what follows them stays.
  for (int k = 0; k < 5; ++k) record.Slot(k + 1).replace(0, std::strlen(lines[k]), lines[k]);
  return record;
}

void BM_EntryMatchesText(benchmark::State& state) {
  const CatalogRecord record = SampleEntry();
  // The word is in none of the sample lines, so no hit can cut the test short.
  SearchSpec spec{field::kKeyword, "NOSUCHWORD"};
  for (auto _ : state) benchmark::DoNotOptimize(EntryMatches(spec, record));
}
BENCHMARK(BM_EntryMatchesText);

void BM_EntryMatchesThreshold(benchmark::State& state) {
  CatalogRecord record = SampleEntry();
  // Both numbers are set before DecorateEntry so that it works on them.
  record.weeksOld = 300;
  record.avgPerWeek = 1;
  DecorateEntry("MID", record);
  SearchSpec spec{field::kCountAtLeast, "5000"};
  for (auto _ : state) benchmark::DoNotOptimize(EntryMatches(spec, record));
}
BENCHMARK(BM_EntryMatchesThreshold);

// A whole context on the in-memory terminal, its catalog list made by start-up.
struct Run {
  // EntryLimit equals the number of entries generated, so the index is sized for the whole
  // catalog. The stamp is filled in before the slot is added to the list.
  explicit Run(const std::string& dir) : platform(dir), ctx(screen, platform) {
    term.UseSteadyClock(true);
    ctx.EntryLimit = 32766;
    ctx.index.Reset(ctx.EntryLimit);
    CatalogSlot slot;
    slot.fileName = "MID.CAT";
    slot.baseName = "MID";
    slot.indexName = "MID.INX";
    platform.Stat(slot.fileName, slot.stamp);
    ctx.catalogs.push_back(slot);
    term.Press(keys::Enter);  // every pause
  }
  // Members are built in this order: screen needs term, and ctx needs screen and platform, so ctx
  // must stay last.
  MemoryTerminal term;
  Screen screen{term};
  Platform platform;
  Context ctx;
};

void BM_IndexBuild(benchmark::State& state) {
  Run run(Catalog().path.string());
  for (auto _ : state) {
    run.term.Press(keys::Enter);
    BuildIndex(run.ctx, run.ctx.catalogs[0]);
  }
  state.SetBytesProcessed(state.iterations() * Catalog().bytes);
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

void BM_IndexedSearchNoMatch(benchmark::State& state) {
  Run run(Catalog().path.string());
  run.term.Press(keys::Enter);
  // Built once outside the loop, so the timing covers the search and not the build.
  BuildIndex(run.ctx, run.ctx.catalogs[0]);
  run.ctx.search = SearchSpec{field::kKeyword, "NOSUCHWORD"};
  CatalogVisit visit(run.ctx.catalogs[0]);
  for (auto _ : state) {
    visit.mode = SearchMode::kTestEach;
    run.term.Press(keys::Enter);  // the notice
    RunIndexedSearch(run.ctx, visit);
  }
}
BENCHMARK(BM_IndexedSearchNoMatch)->Unit(benchmark::kMicrosecond);

void BM_SequentialSearchNoMatch(benchmark::State& state) {
  Run run(Catalog().path.string());
  run.ctx.search = SearchSpec{field::kKeyword, "NOSUCHWORD"};
  CatalogVisit visit(run.ctx.catalogs[0]);
  for (auto _ : state) {
    // The same visit goes into every search, so its mode is set again each time.
    visit.mode = SearchMode::kTestEach;
    run.term.Press(keys::Enter);  // the notice
    RunSequentialSearch(run.ctx, visit);
  }
  state.SetBytesProcessed(state.iterations() * Catalog().bytes);
}
BENCHMARK(BM_SequentialSearchNoMatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace librix
