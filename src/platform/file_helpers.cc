/*
 * Makes and recognises the names of temporary files, writes whole buffers and reads identity and
 * write bits from stat data. The random part made here is letters and digits of a fixed length,
 * which the name tests look for, so a prefix followed by it is recognised later. No state is kept
 * between calls.
 */
#include "platform/file_helpers.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <ctime>

namespace librix::files {

std::string RandomPart() {
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, kRandomChars> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // No random source: the clock and the process make the names differ.
    const uint64_t seed = static_cast<uint64_t>(::time(nullptr)) * 2654435761u ^
                          static_cast<uint64_t>(::getpid()) ^ static_cast<uint64_t>(clock());
    // Six bytes take the low 48 bits of the seed; the largest shift is 40.
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
  }
  std::string out;
  // A byte of 200 gives 200 % 62 = 14, the letter O.
  for (unsigned char b : bytes) out += kChars[b % kChars.size()];
  return out;
}

bool WriteAll(int fd, std::string_view bytes, int& err) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      // Interrupted before any byte was written: the same rest is tried again.
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    // Without this a write that makes no progress would loop forever; it counts as a full disk.
    if (w == 0) {
      err = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

bool IsReadOnly(const std::string& path) {
  struct stat st {};
  // Looks at the mode bits, not at what this user may do; a file that cannot be examined gives
  // false.
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.inode = static_cast<uint64_t>(st.st_ino);
  id.size = static_cast<int64_t>(st.st_size);
  id.modifiedNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  id.changedNs = int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

namespace {

bool IsRandomPart(std::string_view part) {
  return part.size() == kRandomChars && std::all_of(part.begin(), part.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

}  // namespace

bool IsTemporaryName(std::string_view name) {
  // The length is tested first, since substr throws when it starts past the end.
  return name.size() == kTemporaryPrefix.size() + kRandomChars &&
         name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix &&
         IsRandomPart(name.substr(kTemporaryPrefix.size()));
}

bool IsOurTemporary(std::string_view name, const EarlierTemporaries& earlier) {
  if (IsTemporaryName(name)) return true;
  // The shortest match has nine characters, as in ".a.x1Y2z3"; the second dot stands seven from
  // the end.
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
  if (!IsRandomPart(name.substr(name.size() - 6))) return false;
  // ".NAME.x1Y2z3" has 12 characters, so the 4 from index 1 are taken: "NAME".
  const std::string_view target = name.substr(1, name.size() - 8);
  if (std::find(earlier.targets.begin(), earlier.targets.end(), target) != earlier.targets.end()) {
    return true;
  }
  auto sameLetters = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  return std::any_of(
      earlier.extensions.begin(), earlier.extensions.end(), [&](const std::string& ext) {
        // The target must be longer than the extension, which also keeps the start of the
        // comparison inside it.
        return target.size() > ext.size() &&
               std::equal(ext.begin(), ext.end(), target.end() - static_cast<ptrdiff_t>(ext.size()),
                          sameLetters);
      });
}

}  // namespace librix::files
