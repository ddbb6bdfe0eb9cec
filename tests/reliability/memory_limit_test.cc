// Runs under a memory limit (ulimit -v, ulimit -d): free memory is what the
// limits still grant beyond what the process uses, and an index that cannot
// be had after all leaves the catalog without one ("Not room in memory"),
// never an exception.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

TEST(GrantableMemoryTest, TheLimitsLessWhatIsUsed) {
  constexpr int64_t kMB = int64_t{1} << 20;
  struct Case {
    const char* what;
    MemoryFigures figures;
    int64_t expected;
  };
  const Case cases[] = {
      {"no limits", {600 * kMB, {}, 0, {}, 0}, 600 * kMB - kWorkingReserve},
      // ulimit -v 12000 with 7.5 MB mapped: 4.2 MB are left, not 12.
      {"address space",
       {8000 * kMB, 12000 * 1024, 7500 * 1024, {}, 0},
       4500 * 1024 - kWorkingReserve},
      {"data", {8000 * kMB, {}, 0, 6 * kMB, 4 * kMB}, kMB},
      {"the tighter of both", {8000 * kMB, 20 * kMB, 10 * kMB, 9 * kMB, 2 * kMB}, 6 * kMB},
      {"the system has less", {3 * kMB, 20 * kMB, 1 * kMB, {}, 0}, 2 * kMB},
      {"used beyond the limit", {8000 * kMB, 4 * kMB, 5 * kMB, {}, 0}, 0},
      {"nothing available", {0, {}, 0, {}, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GrantableMemory(c.figures), c.expected) << c.what;
}

int64_t DataInUse() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VmData:")) return std::strtoll(line.c_str() + 7, nullptr, 10) * 1024;
  }
  return -1;
}

void LimitData(int64_t headroom) {
  struct rlimit limit {};
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(DataInUse() + headroom);
  ::setrlimit(RLIMIT_DATA, &limit);
}

TEST(MemoryLimitTest, FreeMemoryIsWhatTheDataLimitStillGrants) {
  // In a child process 4 MB short of its data limit; the system has far more.
  const std::string result = test::RunInChildProcess([] {
    LimitData(int64_t{4} << 20);
    return std::to_string(Platform(".").FreeMemory());
  });
  const int64_t free = std::stoll(result);
  EXPECT_LE(free, (int64_t{4} << 20) - kWorkingReserve) << result;
  EXPECT_GT(free, (int64_t{3} << 20) - kWorkingReserve) << result;
}

TEST(MemoryLimitTest, AnIndexThatCannotBeHadIsNotRoomInMemory) {
  // The figures claim a gigabyte; the limit grants 3 MB, less than the
  // index of 32766 entries takes. The run goes on without an index in
  // memory: the build says so, and the search is sequential.
  const std::string result = test::RunInChildProcess([] {
    Flow f;
    f.platform.memoryOverride = int64_t{1} << 30;
    f.dir.Write("A.CAT", test::TwoEntryCatalog());
    f.dir.SetTime("A.CAT", 1992, 3, 15);
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});  // the build
    f.term.Press({keys::Enter, keys::Enter});  // its result; View All
    f.term.RecordScreens(true);
    LimitData(int64_t{3} << 20);
    try {
      f.Run();
    } catch (const std::exception& e) {
      return std::string("exception: ") + e.what();
    }
    return std::to_string(f.ctx.EntryLimit) + "\n" +
           (test::ShowedMessage(f, "    Not room in memory for Index") ? "not room"
                                                                       : "no warning") +
           "\n" + f.Row(24);
  });
  EXPECT_EQ(result,
            "0\n"
            "not room\n"
            "  [Sequential Search] on:   View  All           ..All..");
}

}  // namespace
}  // namespace librix
