// The files a direct target hands to a reader: one directory of its own,
// on a memory file system where there is one, removed when the target ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace librix::fuzz {

class Scratch {
 public:
  // The process's one scratch directory, made on first use.
  static Scratch& Get();

  Platform& platform() { return platform_; }
  // Replaces the file `name` by `bytes` (the reader under test opens it by name).
  void Put(std::string_view name, std::string_view bytes);
  void Remove(std::string_view name);

 private:
  explicit Scratch(std::string directory);
  ~Scratch();

  std::string directory_;
  Platform platform_;
};

}  // namespace librix::fuzz
