// The files a direct target hands to a reader: one directory of its own,
// on a memory file system where there is one, removed when the target ends.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace librix::fuzz {

class Scratch {
 public:
  // The process's one scratch directory, made on first use.
  static Scratch& Get();

  Platform& platform() { return platform_; }
  const std::string& directory() const { return directory_; }
  // Replaces the file `name` by `bytes` (the reader under test opens it by
  // name). The bytes are written in place into the file kept open (no path
  // look-up), and not at all when the file still holds them; platform()
  // serves the file's reads from the bytes kept, and its identity and stamp
  // from the file's status after the write.
  void Put(std::string_view name, std::string_view bytes);
  void Remove(std::string_view name);

 private:
  explicit Scratch(std::string directory);
  ~Scratch();

  struct Kept {
    int fd = -1;
    std::string bytes;      // what the file holds
    FileIdentity identity;  // the file's on disk since the last write
    // A reader wrote a file of that name through the platform (LIBRIX.CNF
    // is saved by a rename over it): the one kept is not the file there.
    bool replaced = false;
  };
  std::string directory_;
  Platform platform_;
  std::map<std::string, Kept, std::less<>> files_;
};

}  // namespace librix::fuzz
