// The memory a run may still take: the system's figures and the process's
// limits.
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace librix {

int64_t GrantableMemory(const MemoryFigures& f) {
  int64_t free = f.available;
  if (f.addressLimit) free = std::min(free, *f.addressLimit - f.addressUsed);
  if (f.dataLimit) free = std::min(free, *f.dataLimit - f.dataUsed);
  free -= kWorkingReserve;
  return free < 0 ? 0 : free;
}

namespace {

// The value in kB of a "Key:   1234 kB" line of a /proc file, in bytes.
int64_t ProcKilobytes(const char* path, std::string_view key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) {
      return std::strtoll(line.c_str() + key.size(), nullptr, 10) * 1024;
    }
  }
  return 0;
}

std::optional<int64_t> Limit(int resource) {
  struct rlimit limit {};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<int64_t>(std::min<rlim_t>(limit.rlim_cur, INT64_MAX));
}

}  // namespace

int64_t Platform::FreeMemory() const {
  if (memoryOverride) return *memoryOverride;
  MemoryFigures figures;
  figures.available = ProcKilobytes("/proc/meminfo", "MemAvailable:");
  figures.addressLimit = Limit(RLIMIT_AS);
  figures.dataLimit = Limit(RLIMIT_DATA);
  if (figures.addressLimit || figures.dataLimit) {
    figures.addressUsed = ProcKilobytes("/proc/self/status", "VmSize:");
    figures.dataUsed = ProcKilobytes("/proc/self/status", "VmData:");
  }
  return GrantableMemory(figures);
}

}  // namespace librix
