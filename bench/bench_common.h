// What the benchmark programs share: their scratch directory, a command
// timed in a child process, the median of a series and main's guard.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace librix::bench {

// `given` when it is set, else a new directory under the temporary
// directory whose name starts with `prefix`.
std::filesystem::path ScratchDirectory(const std::string& given, const char* prefix);

struct ChildResult {
  double seconds = 0;
  int status = 0;  // as wait4 gives it
  long maxRssKb = 0;
};

// Runs `argv` (searched in PATH) with its standard output on `out`, and
// times it from the start to its exit. GNU grep with its output on
// /dev/null stops at the first match (as -q does), so a grep that finds
// something writes to a file. An earlier `out` is removed before the clock
// starts: freeing its pages (400 MB after an export) would be charged to
// whichever command came next. The status is the caller's to judge.
ChildResult RunChild(const std::vector<std::string>& argv, const std::string& out = "/dev/null");

double Median(std::vector<double> v);

// Runs `main`; an exception ends the program with status 1 and its message
// after `program`'s name.
int GuardedMain(const char* program, int (*main)(int, char**), int argc, char** argv);

}  // namespace librix::bench
