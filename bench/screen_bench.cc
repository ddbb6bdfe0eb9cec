// Hot paths of the screen: painting a full row and the per-line poll.
#include <benchmark/benchmark.h>

#include <string>

#include "screen/memory_terminal.h"
#include "screen/screen.h"

namespace librix {
namespace {

void BM_PrintAtFullRow(benchmark::State& state) {
  MemoryTerminal term;
  Screen screen(term);
  const std::string row(80, 'x');
  for (auto _ : state) {
    screen.PrintAt(row, 12, 1, 0x13);
    benchmark::DoNotOptimize(screen.grid());
  }
}
BENCHMARK(BM_PrintAtFullRow);

void BM_PollKeyPerLine(benchmark::State& state) {
  MemoryTerminal term;
  term.SetMillisPerCall(0);
  Screen screen(term);
  for (auto _ : state) benchmark::DoNotOptimize(screen.PollKey());
}
BENCHMARK(BM_PollKeyPerLine);

}  // namespace
}  // namespace librix
