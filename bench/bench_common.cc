/*
 * Starts a command, waits for it and returns its wall time, raw wait status and peak memory; the
 * median helper boils such times down to one figure. The system calls whose result is tested here
 * throw when they fail, and GuardedMain turns that into a message. A command's own failure does
 * not throw: it stays in the status.
 */
#include "bench_common.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <stdexcept>

extern char** environ;

namespace librix::bench {

namespace fs = std::filesystem;

fs::path ScratchDirectory(const std::string& given, const char* prefix) {
  if (!given.empty()) return given;
  // mkdtemp writes the chosen letters over the X's in place, so `pattern` holds the real name
  // afterwards.
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (out != "/dev/null") {
    std::error_code ec;
    fs::remove(out, ec);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  ChildResult result;
  struct rusage usage {};
  // wait4 gives the usage of this one child; getrusage with RUSAGE_CHILDREN would give the largest
  // peak of all children so far.
  if (::wait4(pid, &result.status, 0, &usage) != pid) throw std::runtime_error("wait4");
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.maxRssKb = usage.ru_maxrss;
  return result;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  // An even count takes the mean of the middle two: 1, 2, 4, 9 gives 3.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int GuardedMain(const char* program, int (*main)(int, char**), int argc, char** argv) {
  try {
    return main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace librix::bench
