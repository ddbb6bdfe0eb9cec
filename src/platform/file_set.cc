// The report-file set, its undo record, and start-up's recovery of what
// killed runs left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/file_helpers.h"
#include "platform/platform.h"

namespace librix {

using files::IdentityOf;
using files::IsTemporaryName;
using files::kTemporaryPrefix;
using files::RandomPart;
using files::WriteAll;

namespace {

// The first line of an undo record. Records of earlier versions began with
// kOldUndoMagic and named the files without their identities; they are not
// obeyed.
constexpr std::string_view kUndoMagic = "librix undo record 2\n";
constexpr std::string_view kOldUndoMagic = "librix undo record\n";
// A record of a set of a few files is a few hundred bytes.
constexpr size_t kUndoRecordLimit = 64 * 1024;

FileKey KeyOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<int64_t>(st.st_size)};
}

std::string KeyText(const std::optional<FileKey>& key) {
  if (!key) return "-";
  return std::to_string(key->device) + ":" + std::to_string(key->inode) + ":" +
         std::to_string(key->size);
}

template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "-" or "device:inode:size".
bool ParseKey(std::string_view text, std::optional<FileKey>& key) {
  key.reset();
  if (text == "-") return true;
  const size_t a = text.find(':');
  const size_t b = a == std::string_view::npos ? a : text.find(':', a + 1);
  if (b == std::string_view::npos) return false;
  FileKey k;
  if (!ParseNumber(text.substr(0, a), k.device) ||
      !ParseNumber(text.substr(a + 1, b - a - 1), k.inode) ||
      !ParseNumber(text.substr(b + 1), k.size) || k.size < 0) {
    return false;
  }
  key = k;
  return true;
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

void SyncDirectoryQuietly(const std::string& directory) {
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// Reads a whole regular file of at most `limit` bytes without following a
// link or waiting on a special file. False with `err` 0 when the file is not
// such a file (a link, a device, a FIFO, too large), else with its errno.
bool ReadBounded(const std::string& path, int64_t limit, std::string& bytes, struct stat& st,
                 int& err) {
  bytes.clear();
  err = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno == ELOOP ? 0 : errno;
    return false;
  }
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) err = errno;
  ok = ok && S_ISREG(st.st_mode) && st.st_size <= limit;
  std::array<char, 65536> block{};
  while (ok) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      err = errno;
      ok = false;
    } else if (got == 0) {
      break;
    } else {
      bytes.append(block.data(), static_cast<size_t>(got));
      ok = static_cast<int64_t>(bytes.size()) <= limit;  // grown since the fstat
    }
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool SameVersion(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modifiedNs == b.modifiedNs;
}

}  // namespace

// --- FileSet ---------------------------------------------------------------
//
// Commit: the earlier files get second names (hard links, or copies where
// the file system has no links), an undo record lists them, then the staged
// files are renamed over their targets. Removing the undo record is the step
// that makes the new set final; until then a failure, or the next start-up
// after a kill, renames the earlier files back and removes the new ones.
// Undo record, mode 0600: kUndoMagic, then one line per file: its name, the
// earlier file's second name or "-" when it was not kept, then the
// identities ("device:inode:size", or "-") of the earlier file, of its
// second name and of the staged file, the five separated by TABs.

FileSet::~FileSet() { Discard(); }

DosError FileSet::Stage(std::string_view name, std::string_view bytes) {
  if (name.empty() || name.find_first_of("\t\n/") != std::string_view::npos) {
    return platform_.NoteFailure(name, dos::kBadFilename);
  }
  if (!locked_) {
    if (DosError err = platform_.LockDirectory(name)) return err;
    locked_ = true;
  }
  Member m;
  m.name = std::string(name);
  int fd = -1;
  if (DosError err = platform_.CreateTemporary(name, fd, m.temp)) return err;
  members_.push_back(m);
  Member& staged = members_.back();
  DosError result = platform_.CountOperation("write", name);
  int err = 0;
  if (result == dos::kOk && !WriteAll(fd, bytes, err)) {
    errno = err;
    result = platform_.SystemFailure(name);
  }
  if (result == dos::kOk) result = platform_.CountOperation("commit", name);
  if (result == dos::kOk && ::fsync(fd) != 0) result = platform_.SystemFailure(name);
  struct stat st {};
  if (result == dos::kOk && ::fstat(fd, &st) == 0) staged.staged = KeyOf(st);
  if (::close(fd) != 0 && result == dos::kOk) result = platform_.SystemFailure(name);
  return result;
}

void FileSet::SeenAtStart(std::string_view name, std::optional<FileIdentity> identity) {
  seen_.push_back({std::string(name), identity});
}

DosError FileSet::Commit() {
  DosError result = dos::kOk;
  if (!members_.empty()) {
    result = Replace();
    if (result != dos::kOk) Undo();
  }
  Discard();
  return result;
}

DosError FileSet::Replace() {
  // Every target is looked at before anything changes. A link or a special
  // file in its place is replaced itself, never followed.
  for (const Member& m : members_) {
    const std::string target = platform_.PathOf(m.name);
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      return platform_.NoteFailure(m.name, dos::kAccessDenied, std::strerror(EISDIR));
    }
    if (S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      return platform_.NoteFailure(m.name, dos::kReadOnlyConflict);
    }
  }
  if (DosError err = KeepChangedSet()) return err;
  for (Member& m : members_) {
    if (DosError err = KeepEarlier(m)) return err;
  }
  if (DosError err = WriteUndoRecord()) return err;
  const std::string& first = members_.front().name;
  if (DosError err = platform_.SyncDirectory(first)) return err;
  for (Member& m : members_) {
    if (DosError err = platform_.CountOperation("rename", m.name)) return err;
    if (::rename(platform_.PathOf(m.temp).c_str(), platform_.PathOf(m.name).c_str()) != 0) {
      return platform_.SystemFailure(m.name);
    }
    m.placed = true;
  }
  if (DosError err = platform_.SyncDirectory(first)) return err;
  // The new files are final once the record has gone.
  if (DosError err = platform_.CountOperation("unlink", first)) return err;
  if (::unlink(undo_.c_str()) != 0) return platform_.SystemFailure(first);
  undo_.clear();
  ::close(std::exchange(undoFd_, -1));
  for (Member& m : members_) {
    if (!m.backup.empty()) ::unlink(platform_.PathOf(m.backup).c_str());
    m.backup.clear();
    m.temp.clear();
  }
  return dos::kOk;
}

DosError FileSet::KeepChangedSet() {
  bool changed = false;
  for (const Seen& seen : seen_) {
    FileIdentity now;
    if (platform_.Identify(seen.name, now) &&
        (!seen.identity || !SameVersion(*seen.identity, now))) {
      changed = true;
    }
  }
  if (!changed) return dos::kOk;
  // Another run replaced the set since this one began: its files go to the
  // state directory before this run's take their place.
  const std::string& first = members_.front().name;
  std::string why;
  const std::string dir = platform_.NewStateSubdirectory(platform_.Now(), why);
  if (dir.empty()) {
    const std::string reason = "written by another run meanwhile, and not to be kept (" + why + ")";
    return platform_.NoteFailure(first, dos::kSharingConflict, reason.c_str());
  }
  Platform there(dir);
  for (const Seen& seen : seen_) {
    const std::string& name = seen.name;
    std::string bytes;
    struct stat st {};
    int err = 0;
    if (!ReadBounded(platform_.PathOf(name), earlierLimit_, bytes, st, err)) continue;
    if (DosError failed = there.ReplaceFile(name, bytes)) {
      const FailureNote note = there.DescribeFailure(failed);
      const std::string reason = "written by another run meanwhile, and not to be kept (" + dir +
                                 "/" + note.file + ": " + note.reason + ")";
      return platform_.NoteFailure(first, dos::kSharingConflict, reason.c_str());
    }
  }
  earlierKeptIn_ = dir;
  return dos::kOk;
}

DosError FileSet::KeepEarlier(Member& m) {
  const std::string target = platform_.PathOf(m.name);
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return dos::kOk;  // nothing to keep
  m.earlier = KeyOf(st);
  // A link or a special file where the file should be is no file of the set:
  // it is replaced, not kept (nor read, nor followed).
  if (!S_ISREG(st.st_mode)) return dos::kOk;
  if (DosError fault = platform_.CountOperation("link", m.name)) return fault;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string backup = std::string(kTemporaryPrefix) + RandomPart();
    const std::string path = platform_.PathOf(backup);
    errno = EPERM;
    if (!platform_.linksFail && ::link(target.c_str(), path.c_str()) == 0) {
      struct stat kept {};
      if (::lstat(path.c_str(), &kept) == 0) m.kept = KeyOf(kept);
      m.backup = backup;
      return dos::kOk;
    }
    if (errno == EEXIST) continue;
    // A file system without hard links, or another user's file under
    // protected hard links: the second name is a copy.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK) {
      return CopyEarlier(m, static_cast<unsigned>(st.st_mode));
    }
    break;
  }
  return platform_.SystemFailure(m.name);
}

DosError FileSet::CopyEarlier(Member& m, unsigned mode) {
  std::string bytes;
  struct stat st {};
  int err = 0;
  if (!ReadBounded(platform_.PathOf(m.name), earlierLimit_, bytes, st, err)) {
    if (err == 0) return dos::kOk;  // larger than any the set writes, or no longer a file
    errno = err;
    return platform_.SystemFailure(m.name);
  }
  if (!m.earlier || KeyOf(st) != *m.earlier) return dos::kOk;  // replaced meanwhile
  std::string path = platform_.PathOf(std::string(kTemporaryPrefix) + "XXXXXX");
  const int out = ::mkstemp(path.data());
  if (out < 0) return platform_.SystemFailure(m.name);
  bool written = WriteAll(out, bytes, err) && ::fsync(out) == 0;
  if (!written && err == 0) err = errno;
  ::fchmod(out, mode & 07777);
  struct stat kept {};
  if (written && ::fstat(out, &kept) != 0) {
    err = errno;
    written = false;
  }
  ::close(out);
  if (!written) {
    ::unlink(path.c_str());
    errno = err;
    return platform_.SystemFailure(m.name);
  }
  m.kept = KeyOf(kept);
  m.backup = path.substr(path.rfind('/') + 1);
  return dos::kOk;
}

DosError FileSet::WriteUndoRecord() {
  const std::string& first = members_.front().name;
  std::string record(kUndoMagic);
  for (const Member& m : members_) {
    record += m.name + "\t" + (m.backup.empty() ? "-" : m.backup) + "\t" + KeyText(m.earlier) +
              "\t" + KeyText(m.backup.empty() ? std::nullopt : m.kept) + "\t" + KeyText(m.staged) +
              "\n";
  }
  std::string path;
  if (DosError err = platform_.CreateTemporary(first, undoFd_, path)) return err;
  undo_ = platform_.PathOf(path);
  // Only a record that no one else could have written is obeyed.
  if (::fchmod(undoFd_, 0600) != 0) return platform_.SystemFailure(first);
  if (DosError fault = platform_.CountOperation("write", first)) return fault;
  int err = 0;
  if (!WriteAll(undoFd_, record, err)) {
    errno = err;
    return platform_.SystemFailure(first);
  }
  if (DosError fault = platform_.CountOperation("commit", first)) return fault;
  if (::fsync(undoFd_) != 0) return platform_.SystemFailure(first);
  return dos::kOk;
}

void FileSet::Undo() {
  // Nothing here is counted or noted: the failure being undone is the one
  // to report.
  bool restored = true;
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    Member& m = *it;
    if (!m.placed) continue;
    const std::string target = platform_.PathOf(m.name);
    if (!m.backup.empty()) {
      if (::rename(platform_.PathOf(m.backup).c_str(), target.c_str()) == 0) {
        m.backup.clear();
      } else {
        restored = false;
      }
    } else {
      ::unlink(target.c_str());
    }
    m.placed = false;
    m.temp.clear();
  }
  SyncDirectoryQuietly(platform_.directory());
  if (!restored) {
    // The record and the earlier files stay for the next start-up to put back.
    for (Member& m : members_) m.backup.clear();
    undo_.clear();
  }
  Discard();
}

void FileSet::Discard() {
  for (Member& m : members_) {
    if (!m.temp.empty()) ::unlink(platform_.PathOf(m.temp).c_str());
    if (!m.backup.empty()) ::unlink(platform_.PathOf(m.backup).c_str());
  }
  members_.clear();
  if (!undo_.empty()) ::unlink(undo_.c_str());
  undo_.clear();
  if (undoFd_ >= 0) ::close(std::exchange(undoFd_, -1));
  if (std::exchange(locked_, false)) platform_.UnlockDirectory();
}

// --- Start-up's recovery ---------------------------------------------------

namespace {

// Opens a temporary file left behind, without following a link or waiting:
// the descriptor, or -1 with errno.
int OpenLeftBehind(int dir, const std::string& name, struct stat& st) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

// Whether `name` in `dir` is, not following a link, the file `key` says.
enum class Found { kMissing, kOther, kMatch };
Found Look(int dir, const std::string& name, const std::optional<FileKey>& key, bool regular) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Found::kMissing : Found::kOther;
  }
  if (regular && !S_ISREG(st.st_mode)) return Found::kOther;
  return key && KeyOf(st) == *key ? Found::kMatch : Found::kOther;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

void Platform::ReplayUndoRecord(int dir, const std::string& name, int fd,
                                const std::vector<std::string>& setNames,
                                std::vector<std::string>& listed) {
  struct stat st {};
  std::string bytes;
  if (::fstat(fd, &st) == 0 && st.st_size <= static_cast<off_t>(kUndoRecordLimit)) {
    std::array<char, 4096> block{};
    ssize_t got = 0;
    while (bytes.size() <= kUndoRecordLimit && (got = ::read(fd, block.data(), block.size())) > 0) {
      bytes.append(block.data(), static_cast<size_t>(got));
    }
  }
  struct Entry {
    std::string target, backup;
    std::optional<FileKey> earlier, kept, staged;
    Found now = Found::kOther;
  };
  std::vector<Entry> entries;
  std::vector<std::string> temporaries;  // what the record names of ours
  std::string refusal;
  auto refuse = [&](std::string why) {
    if (refusal.empty()) refusal = std::move(why);
  };

  if (st.st_uid != ::geteuid()) refuse("owned by user " + std::to_string(st.st_uid));
  if ((st.st_mode & 07777) != 0600) {
    std::array<char, 8> mode{};
    std::snprintf(mode.data(), mode.size(), "%04o", static_cast<unsigned>(st.st_mode & 07777));
    refuse(std::string("mode ") + mode.data() + ", not 0600");
  }
  if (bytes.size() > kUndoRecordLimit || bytes.size() <= kUndoMagic.size() ||
      bytes.back() != '\n') {
    refuse("damaged");
  }
  // Even a damaged record is read for the temporary files it names: they
  // may be the user's earlier files, and stay with it.
  std::string_view body = std::string_view(bytes).substr(std::min(bytes.size(), kUndoMagic.size()));
  if (body.ends_with('\n')) body.remove_suffix(1);
  for (const std::string_view line :
       body.empty() ? std::vector<std::string_view>{} : Split(body, '\n')) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    if (fields.size() >= 2 && IsTemporaryName(fields[1])) temporaries.emplace_back(fields[1]);
    Entry e;
    if (fields.size() != 5) {
      refuse("damaged");
      continue;
    }
    e.target = std::string(fields[0]);
    e.backup = fields[1] == "-" ? std::string() : std::string(fields[1]);
    if (std::find(setNames.begin(), setNames.end(), e.target) == setNames.end()) {
      refuse("names " + Quoted(fields[0]) + ", not a file of the set");
    } else if (!e.backup.empty() && !IsTemporaryName(e.backup)) {
      refuse("names " + Quoted(fields[1]) + ", not a temporary file of librix");
    } else if (!ParseKey(fields[2], e.earlier) || !ParseKey(fields[3], e.kept) ||
               !ParseKey(fields[4], e.staged) || !e.staged || e.backup.empty() != !e.kept) {
      refuse("damaged");
    }
    for (const Entry& other : entries) {
      if (other.target == e.target || (!e.backup.empty() && other.backup == e.backup)) {
        refuse("names " + Quoted(e.target) + " twice");
      }
    }
    entries.push_back(std::move(e));
  }
  // Every file is acted on only if every file is the one the record means.
  for (Entry& e : entries) {
    if (!refusal.empty()) break;
    if (!e.backup.empty() && Look(dir, e.backup, e.kept, true) != Found::kMatch) {
      refuse(e.backup + " is not the earlier " + e.target + " it recorded");
      break;
    }
    const Found asStaged = Look(dir, e.target, e.staged, true);
    if (asStaged == Found::kMissing || asStaged == Found::kMatch) {
      e.now = asStaged;
    } else if (Look(dir, e.target, e.earlier, false) == Found::kMatch ||
               (!e.backup.empty() && Look(dir, e.target, e.kept, false) == Found::kMatch)) {
      e.now = Found::kOther;  // never replaced: nothing to put back
    } else {
      refuse(e.target + " is not a file it recorded");
    }
  }
  if (!refusal.empty()) {
    leftInPlace_.push_back({name, "undo record not obeyed: " + refusal});
    listed.insert(listed.end(), temporaries.begin(), temporaries.end());
    return;
  }
  for (const Entry& e : entries) {
    if (e.now == Found::kOther) {
      if (!e.backup.empty()) ::unlinkat(dir, e.backup.c_str(), 0);
    } else if (!e.backup.empty()) {
      ::renameat(dir, e.backup.c_str(), dir, e.target.c_str());
    } else if (e.now == Found::kMatch) {
      ::unlinkat(dir, e.target.c_str(), 0);
    }
  }
  ::fsync(dir);
  struct stat still {};
  if (::fstatat(dir, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 && KeyOf(still) == KeyOf(st)) {
    ::unlinkat(dir, name.c_str(), 0);
  }
}

void Platform::RemoveStaleTemporaries(const std::vector<std::string>& setNames,
                                      const EarlierTemporaries& earlier) {
  leftInPlace_.clear();
  // A run holding the lock is writing: every temporary file may be its own.
  if (!TryLockDirectory()) return;
  const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = dir < 0 ? nullptr : ::fdopendir(::dup(dir));
  if (listing == nullptr) {
    if (dir >= 0) ::close(dir);
    UnlockDirectory();
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(listing)) {
    if (files::IsOurTemporary(entry->d_name, earlier)) stale.emplace_back(entry->d_name);
  }
  ::closedir(listing);
  std::sort(stale.begin(), stale.end());
  // Undo records first: the earlier files they list are among the temporaries.
  std::vector<std::string> rest;
  std::vector<std::string> listed;  // named by a record not obeyed: kept with it
  for (const std::string& name : stale) {
    struct stat st {};
    const int fd = OpenLeftBehind(dir, name, st);
    if (fd < 0) {
      if (errno == ELOOP) leftInPlace_.push_back({name, "a symbolic link, not a file of librix"});
      continue;
    }
    if (!S_ISREG(st.st_mode)) {
      leftInPlace_.push_back({name, "not a regular file"});
      ::close(fd);
      continue;
    }
    // Earlier versions hold each file they write locked while they write it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      continue;
    }
    std::array<char, 32> head{};
    ssize_t got = 0;
    while ((got = ::pread(fd, head.data(), head.size(), 0)) < 0 && errno == EINTR) {
    }
    const std::string_view start(head.data(), got > 0 ? static_cast<size_t>(got) : 0);
    if (start.starts_with(kUndoMagic)) {
      ReplayUndoRecord(dir, name, fd, setNames, listed);
    } else if (start.starts_with(kOldUndoMagic)) {
      leftInPlace_.push_back({name, "undo record of an earlier version, not obeyed"});
      // Its earlier files may be the user's: they stay with it.
      std::string bytes;
      int err = 0;
      if (ReadBounded(PathOf(name), kUndoRecordLimit, bytes, st, err)) {
        for (const std::string_view line : Split(bytes, '\n')) {
          const std::vector<std::string_view> fields = Split(line, '\t');
          if (fields.size() >= 2 && IsTemporaryName(fields[1])) listed.emplace_back(fields[1]);
        }
      }
    } else {
      rest.push_back(name);
    }
    ::close(fd);
  }
  for (const std::string& name : rest) {
    if (std::find(listed.begin(), listed.end(), name) != listed.end()) continue;
    struct stat st {};
    const int fd = OpenLeftBehind(dir, name, st);
    if (fd < 0) continue;
    struct stat now {};
    if (S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && KeyOf(now) == KeyOf(st)) {
      ::unlinkat(dir, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::fsync(dir);
  ::close(dir);
  UnlockDirectory();
}

}  // namespace librix
