// The directory of the runs' own files (the base directory rules' state
// home) and one new subdirectory of it for each run that keeps files there.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace librix {

std::string StateDirectoryFromEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory rules: a relative path there is to be ignored.
  if (state != nullptr && state[0] == '/') return std::string(state) + "/librix";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw != nullptr ? pw->pw_dir : nullptr;
  }
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/librix";
  return {};
}

std::string Platform::NewStateSubdirectory(const LocalTime& t, std::string& why) const {
  why.clear();
  if (stateDirectory.empty()) {
    why = "no home directory";
    return {};
  }
  // Every missing directory on the way, private to the user as the base
  // directory rules ask.
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = stateDirectory.find('/', slash + 1);
    const std::string part = stateDirectory.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      why = part + ": " + std::strerror(errno);
      return {};
    }
  }
  std::array<char, 32> stamp{};
  std::snprintf(stamp.data(), stamp.size(), "%04d-%02d-%02d_%02d-%02d-%02d", t.year % 10000,
                t.month % 100, t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  for (int n = 1; n <= 100; ++n) {
    std::string path = stateDirectory + "/" + stamp.data();
    if (n > 1) path += "-" + std::to_string(n);
    if (::mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) {
      why = stateDirectory + ": " + std::strerror(errno);
      return {};
    }
  }
  why = stateDirectory + ": " + std::strerror(EEXIST);
  return {};
}

}  // namespace librix
