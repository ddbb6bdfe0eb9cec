#include "scratch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "check.h"
#include "platform/file_helpers.h"

namespace librix::fuzz {
namespace {

constexpr std::string_view kPrefix = "librix-fuzz-";

// The directories of targets that ended without their clean-up (a crash
// aborts): "librix-fuzz-PID-XXXXXX" whose process is gone.
void RemoveStale(const std::string& base) {
  std::error_code ec;
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
    const std::string name = entry.path().filename();
    if (!name.starts_with(kPrefix)) continue;
    // strtol stops at the dash after the digits, so "librix-fuzz-412-abcdef" gives 412. A name
    // without digits gives 0, which the test below must reject because kill treats 0 as the whole
    // process group.
    const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
    // Signal 0 delivers nothing and only probes. A live process of another user fails with EPERM,
    // not ESRCH, and keeps its directory.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      stale.push_back(entry.path());
    }
  }
  for (const auto& path : stale) std::filesystem::remove_all(path, ec);
}

// /dev/shm when it can be written: a write and an open there cost no disk.
std::string MakeDirectory() {
  std::string base = "/dev/shm";
  if (::access(base.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  RemoveStale(base);
  std::string pattern = base + "/" + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  Require(::mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
  return pattern;
}

// Whether a counted operation writes: create, write, commit, rename, link
// and unlink, not open, read, seek, close, stat, list or syncdir. Told
// apart by length and letters, as the observer sees every read of a small
// buffer, and a string comparison is a memcmp the fuzzer files.
LIBRIX_FUZZ_CHECKER bool Writes(std::string_view operation) {
  switch (operation.size()) {
    case 6:
      return true;  // create, commit, rename, unlink
    case 5:
      return operation[0] == 'w';  // write, not close
    case 4:
      return operation[0] == 'l' && operation[3] == 'k';  // link, not list
    default:
      return false;
  }
}

}  // namespace

Scratch& Scratch::Get() {
  // Destroyed at exit, which removes the directory.
  static Scratch scratch(MakeDirectory());
  return scratch;
}

Scratch::Scratch(std::string directory) : directory_(std::move(directory)), platform_(directory_) {
  // A reader opens the files put here from the bytes kept, without a system
  // call for each of its reads (a target's small buffers make many): the
  // same bytes and sizes as the file on disk gives. A file a reader has
  // replaced is read from disk. The platform says when it writes, so that
  // telling costs no system call at each open.
  platform_.inMemory = [this](std::string_view name) -> const std::string* {
    const auto it = files_.find(name);
    if (it == files_.end() || it->second.replaced) return nullptr;
    return &it->second.bytes;
  };
  platform_.identityInMemory = [this](std::string_view name, FileIdentity& identity) {
    const auto it = files_.find(name);
    if (it == files_.end() || it->second.replaced) return false;
    identity = it->second.identity;
    return true;
  };
  platform_.operationObserver = [this](std::string_view operation, std::string_view file) {
    if (!Writes(operation)) return;
    const auto it = files_.find(file);
    if (it != files_.end()) it->second.replaced = true;
  };
}

Scratch::~Scratch() {
  for (auto& [name, kept] : files_) ::close(kept.fd);
  std::error_code ec;
  std::filesystem::remove_all(directory_, ec);
}

void Scratch::Put(std::string_view name, std::string_view bytes) {
  auto it = files_.find(name);
  // A reader that writes (LIBRIX.CNF is saved) replaces the file by a new
  // one: the one kept open is then no longer the file of that name, and is
  // given up.
  if (it != files_.end() && it->second.replaced) {
    ::close(it->second.fd);
    files_.erase(it);
    it = files_.end();
  }
  if (it == files_.end()) {
    const std::string path = platform_.PathOf(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Require(fd >= 0, "a scratch file can be written");
    it = files_.emplace(std::string(name), Kept{fd, {}, {}, false}).first;
  } else if (it->second.bytes == bytes) {
    return;
  }
  Kept& kept = it->second;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w =
        ::pwrite(kept.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    Require(w > 0, "a scratch file takes its bytes");
    done += static_cast<size_t>(w);
  }
  if (bytes.size() < kept.bytes.size()) {
    Require(::ftruncate(kept.fd, static_cast<off_t>(bytes.size())) == 0,
            "a scratch file can be cut to its bytes");
  }
  kept.bytes.assign(bytes);
  struct stat st {};
  Require(::fstat(kept.fd, &st) == 0, "a scratch file has a status");
  kept.identity = files::IdentityOf(st);
}

void Scratch::Remove(std::string_view name) {
  auto it = files_.find(name);
  if (it != files_.end()) {
    ::close(it->second.fd);
    files_.erase(it);
  }
  ::unlink(platform_.PathOf(name).c_str());
}

}  // namespace librix::fuzz
