#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <utility>

namespace librix {
namespace {

// Temporary files: a fixed prefix and a random part, short whatever the name
// of the file they stand for, which may itself take all 255 bytes a name may have.
constexpr std::string_view kTemporaryPrefix = ".librix-";
constexpr size_t kRandomChars = 6;
// The first line of a file set's undo record.
constexpr std::string_view kUndoMagic = "librix undo record\n";

std::string RandomPart() {
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, kRandomChars> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // No random source: the clock and the process make the names differ.
    const uint64_t seed = static_cast<uint64_t>(::time(nullptr)) * 2654435761u ^
                          static_cast<uint64_t>(::getpid()) ^ static_cast<uint64_t>(clock());
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
  }
  std::string out;
  for (unsigned char b : bytes) out += kChars[b % kChars.size()];
  return out;
}

bool WriteAll(int fd, std::string_view bytes, int& err) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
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

bool EndsWithCat(std::string_view name) {
  if (name.size() <= 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] == 'C' || ext[1] == 'c') && (ext[2] == 'A' || ext[2] == 'a') &&
         (ext[3] == 'T' || ext[3] == 't');
}

}  // namespace

// --- InputFile -------------------------------------------------------------

InputFile::InputFile(InputFile&& other) noexcept
    : platform_(other.platform_),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      name_(std::move(other.name_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    platform_ = other.platform_;
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    name_ = std::move(other.name_);
  }
  return *this;
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosError InputFile::Read(char* buffer, size_t n, size_t& got) {
  got = 0;
  if (fd_ < 0) return dos::kBadFileNumber;
  if (DosError fault = platform_->CountOperation("read", name_)) return fault;
  while (got < n) {
    const ssize_t r = ::read(fd_, buffer + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return platform_->SystemFailure(name_);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return dos::kOk;
}

DosError InputFile::Seek(int64_t offset) {
  if (fd_ < 0) return dos::kBadFileNumber;
  if (DosError fault = platform_->CountOperation("seek", name_)) return fault;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return platform_->SystemFailure(name_);
  return dos::kOk;
}

bool InputFile::Identify(FileIdentity& identity) const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

DosError InputFile::Close() {
  if (fd_ < 0) return dos::kOk;
  const int fd = std::exchange(fd_, -1);
  DosError fault = platform_ ? platform_->CountOperation("close", name_) : dos::kOk;
  if (::close(fd) != 0 && fault == dos::kOk && platform_) fault = platform_->SystemFailure(name_);
  return fault;
}

// --- OutputFile ------------------------------------------------------------

OutputFile::OutputFile(OutputFile&& other) noexcept
    : platform_(other.platform_),
      fd_(std::exchange(other.fd_, -1)),
      temp_path_(std::move(other.temp_path_)),
      target_path_(std::move(other.target_path_)),
      name_(std::move(other.name_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    platform_ = other.platform_;
    fd_ = std::exchange(other.fd_, -1);
    temp_path_ = std::move(other.temp_path_);
    target_path_ = std::move(other.target_path_);
    name_ = std::move(other.name_);
  }
  return *this;
}

OutputFile::~OutputFile() { Abandon(); }

DosError OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return dos::kBadFileNumber;
  if (DosError fault = platform_->CountOperation("write", name_)) return fault;
  int err = 0;
  if (!WriteAll(fd_, bytes, err)) {
    errno = err;
    return platform_->SystemFailure(name_);
  }
  return dos::kOk;
}

DosError OutputFile::Commit() {
  if (fd_ < 0) return dos::kBadFileNumber;
  DosError result = platform_->CountOperation("commit", name_);
  if (result == dos::kOk && ::fsync(fd_) != 0) result = platform_->SystemFailure(name_);
  if (result == dos::kOk && IsReadOnly(target_path_)) {
    result = platform_->NoteFailure(name_, dos::kReadOnlyConflict);
  }
  if (::close(std::exchange(fd_, -1)) != 0 && result == dos::kOk) {
    result = platform_->SystemFailure(name_);
  }
  if (result == dos::kOk) result = platform_->CountOperation("rename", name_);
  if (result == dos::kOk && ::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    result = platform_->SystemFailure(name_);
  }
  if (result != dos::kOk) {
    Abandon();
    return result;
  }
  temp_path_.clear();
  return platform_->SyncDirectory(name_);
}

void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

// --- FileSet ---------------------------------------------------------------
//
// Commit: the earlier files get second names (hard links, or copies where
// the file system has no links), an undo record lists them, then the staged
// files are renamed over their targets. Removing the undo record is the step
// that makes the new set final; until then a failure, or the next start-up
// after a kill, renames the earlier files back and removes the new ones.
// Undo record: kUndoMagic, then one line per file: name, TAB, the earlier
// file's second name or "-" when there was none, TAB, the staged file's
// inode number.

FileSet::~FileSet() { Discard(); }

DosError FileSet::Stage(std::string_view name, std::string_view bytes) {
  if (name.find_first_of("\t\n") != std::string_view::npos) return dos::kBadFilename;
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
  if (result == dos::kOk && ::fstat(fd, &st) == 0) staged.inode = static_cast<uint64_t>(st.st_ino);
  if (::close(fd) != 0 && result == dos::kOk) result = platform_.SystemFailure(name);
  return result;
}

DosError FileSet::Commit() {
  if (members_.empty()) return dos::kOk;
  const DosError result = Replace();
  if (result != dos::kOk) Undo();
  members_.clear();
  return result;
}

DosError FileSet::Replace() {
  // Every target is looked at before anything changes.
  for (const Member& m : members_) {
    const std::string target = platform_.PathOf(m.name);
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      return platform_.NoteFailure(m.name, dos::kAccessDenied, std::strerror(EISDIR));
    }
    if (IsReadOnly(target)) return platform_.NoteFailure(m.name, dos::kReadOnlyConflict);
  }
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

DosError FileSet::KeepEarlier(Member& m) {
  const std::string target = platform_.PathOf(m.name);
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return dos::kOk;  // nothing to keep
  if (DosError fault = platform_.CountOperation("link", m.name)) return fault;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string backup = std::string(kTemporaryPrefix) + RandomPart();
    if (::link(target.c_str(), platform_.PathOf(backup).c_str()) == 0) {
      m.backup = backup;
      return dos::kOk;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK) break;
    // A file system without hard links: the second name is a copy.
    std::string bytes;
    const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) break;
    std::array<char, 65536> block{};
    ssize_t got = 0;
    while ((got = ::read(in, block.data(), block.size())) > 0) {
      bytes.append(block.data(), static_cast<size_t>(got));
    }
    const int readErr = got < 0 ? errno : 0;
    ::close(in);
    if (readErr != 0) {
      errno = readErr;
      break;
    }
    std::string path = platform_.PathOf(std::string(kTemporaryPrefix) + "XXXXXX");
    const int out = ::mkstemp(path.data());
    if (out < 0) break;
    int err = 0;
    const bool written = WriteAll(out, bytes, err) && ::fsync(out) == 0;
    if (!written && err == 0) err = errno;
    ::fchmod(out, st.st_mode & 07777);
    ::close(out);
    if (!written) {
      ::unlink(path.c_str());
      errno = err;
      break;
    }
    m.backup = path.substr(path.rfind('/') + 1);
    return dos::kOk;
  }
  return platform_.SystemFailure(m.name);
}

DosError FileSet::WriteUndoRecord() {
  const std::string& first = members_.front().name;
  std::string record(kUndoMagic);
  for (const Member& m : members_) {
    record +=
        m.name + "\t" + (m.backup.empty() ? "-" : m.backup) + "\t" + std::to_string(m.inode) + "\n";
  }
  std::string path;
  if (DosError err = platform_.CreateTemporary(first, undoFd_, path)) return err;
  undo_ = platform_.PathOf(path);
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
  const int dir = ::open(platform_.directory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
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
}

// --- Platform --------------------------------------------------------------

Platform::Platform(std::string directory) : directory_(std::move(directory)) {}

std::string Platform::PathOf(std::string_view name) const {
  if (!name.empty() && name[0] == '/') return std::string(name);
  std::string path = directory_;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

DosError Platform::CountOperation(std::string_view operation, std::string_view file) {
  ++operations_;
  lastFile_ = std::string(file);
  failedCode_ = dos::kOk;
  if (operationObserver) operationObserver(operation, file);
  if (!pauseBefore.empty() && pauseBefore == std::string(operation) + " " + std::string(file)) {
    std::raise(SIGSTOP);
  }
  if (faults.failAt != 0 && operations_ == faults.failAt) {
    return NoteFailure(file, faults.error);
  }
  return dos::kOk;
}

DosError Platform::SystemFailure(std::string_view file) {
  const int err = errno;
  failedCode_ = DosErrorFromErrno(err);
  failure_ = {std::string(file), std::strerror(err)};
  return failedCode_;
}

DosError Platform::NoteFailure(std::string_view file, DosError code, const char* reason) {
  failedCode_ = code;
  failure_ = {std::string(file), reason != nullptr ? reason : DosErrorReason(code)};
  return code;
}

FailureNote Platform::DescribeFailure(DosError code) const {
  if (failedCode_ != dos::kOk && failedCode_ == code) return failure_;
  return {lastFile_, DosErrorReason(code)};
}

DosError Platform::SyncDirectory(std::string_view file) {
  if (DosError fault = CountOperation("syncdir", file)) return fault;
  const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return SystemFailure(file);
  DosError result = dos::kOk;
  // Some file systems cannot flush a directory; that is no failure of the write.
  if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) result = SystemFailure(file);
  ::close(dir);
  return result;
}

bool Platform::Exists(std::string_view name) {
  struct stat st {};
  return ::stat(PathOf(name).c_str(), &st) == 0;
}

DosError Platform::Stat(std::string_view name, FileStamp& stamp) {
  if (DosError fault = CountOperation("stat", name)) return fault;
  struct stat st {};
  if (::stat(PathOf(name).c_str(), &st) != 0) return SystemFailure(name);
  struct tm local {};
  const time_t mtime = st.st_mtime;
  localtime_r(&mtime, &local);
  stamp.year = local.tm_year + 1900;
  stamp.month = local.tm_mon + 1;
  stamp.day = local.tm_mday;
  stamp.hour = local.tm_hour;
  stamp.minute = local.tm_min;
  stamp.second = local.tm_sec;
  stamp.size = static_cast<int64_t>(st.st_size);
  return dos::kOk;
}

bool Platform::Identify(std::string_view name, FileIdentity& identity) const {
  struct stat st {};
  if (::stat(PathOf(name).c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

DosError Platform::ListCatalogs(std::vector<std::string>& names) {
  names.clear();
  if (DosError fault = CountOperation("list", ".")) return fault;
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return SystemFailure(".");
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (!EndsWithCat(name)) continue;
    struct stat st {};
    if (::stat(PathOf(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  if (err != 0) {
    errno = err;
    return SystemFailure(".");
  }
  return dos::kOk;
}

DosError Platform::OpenInput(std::string_view name, InputFile& file) {
  file.Close();
  if (DosError fault = CountOperation("open", name)) return fault;
  // Never a wait: a FIFO or a device opened without O_NONBLOCK can block
  // until someone else opens its other end.
  const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemFailure(name);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const DosError err = SystemFailure(name);
    ::close(fd);
    return err;
  }
  if (S_ISDIR(st.st_mode) || (!S_ISREG(st.st_mode) && !readsStreams)) {
    ::close(fd);
    return NoteFailure(name, dos::kAccessDenied,
                       S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.platform_ = this;
  file.fd_ = fd;
  file.size_ = static_cast<int64_t>(st.st_size);
  file.name_ = std::string(name);
  return dos::kOk;
}

DosError Platform::ReadPrefix(std::string_view name, size_t limit, std::string& bytes) {
  bytes.clear();
  InputFile file;
  if (DosError err = OpenInput(name, file)) return err;
  bytes.resize(limit);
  size_t got = 0;
  const DosError err = file.Read(bytes.data(), limit, got);
  bytes.resize(got);
  if (err != dos::kOk) return err;
  return file.Close();
}

DosError Platform::CreateTemporary(std::string_view name, int& fd, std::string& tempName) {
  fd = -1;
  if (DosError fault = CountOperation("create", name)) return fault;
  if (name.empty() || name.size() > 255) return NoteFailure(name, dos::kBadFilename);
  std::string path = PathOf(std::string(kTemporaryPrefix) + std::string(kRandomChars, 'X'));
  fd = ::mkstemp(path.data());
  if (fd < 0) return SystemFailure(name);
  // Held while the file is written, so that another run's start-up can tell
  // a live temporary file from one a killed run left behind.
  ::flock(fd, LOCK_EX | LOCK_NB);
  // The new file gets the usual permissions of a created file, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  tempName = path.substr(path.size() - kTemporaryPrefix.size() - kRandomChars);
  return dos::kOk;
}

DosError Platform::BeginOutput(std::string_view name, OutputFile& file) {
  file.Abandon();
  int fd = -1;
  std::string temp;
  if (DosError err = CreateTemporary(name, fd, temp)) return err;
  file.platform_ = this;
  file.fd_ = fd;
  file.temp_path_ = PathOf(temp);
  file.target_path_ = PathOf(name);
  file.name_ = std::string(name);
  return dos::kOk;
}

DosError Platform::ReplaceFile(std::string_view name, std::string_view bytes) {
  OutputFile file;
  if (DosError err = BeginOutput(name, file)) return err;
  if (DosError err = file.Write(bytes)) return err;
  return file.Commit();
}

namespace {

bool IsRandomPart(std::string_view part) {
  return part.size() == kRandomChars && std::all_of(part.begin(), part.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// ".librix-XXXXXX", and the ".NAME.XXXXXX" of earlier versions, where NAME is
// a file the program writes.
bool IsOurTemporary(std::string_view name) {
  if (name.size() == kTemporaryPrefix.size() + kRandomChars &&
      name.substr(0, kTemporaryPrefix.size()) == kTemporaryPrefix) {
    return IsRandomPart(name.substr(kTemporaryPrefix.size()));
  }
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
  if (!IsRandomPart(name.substr(name.size() - 6))) return false;
  const std::string_view target = name.substr(1, name.size() - 8);
  if (target == "LIBRIX.CNF" || target == "RIDEDIZU.DES" || target == "RIDEDIZU.TXT" ||
      target == "RIDEDIZU.CUR") {
    return true;
  }
  if (target.size() <= 4) return false;
  const std::string_view ext = target.substr(target.size() - 4);
  return ext[0] == '.' && std::toupper(static_cast<unsigned char>(ext[1])) == 'I' &&
         std::toupper(static_cast<unsigned char>(ext[2])) == 'N' &&
         std::toupper(static_cast<unsigned char>(ext[3])) == 'X';
}

// Opens a temporary file left behind, when no live writer holds it: the
// descriptor, locked, or -1.
int OpenUnclaimed(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

void Platform::UndoFileSet(std::string_view record) {
  record.remove_prefix(kUndoMagic.size());
  while (!record.empty()) {
    const size_t end = record.find('\n');
    if (end == std::string_view::npos) break;  // cut short by the kill: not acted on
    const std::string_view line = record.substr(0, end);
    record.remove_prefix(end + 1);
    const size_t tab1 = line.find('\t');
    const size_t tab2 = line.find('\t', tab1 + 1);
    if (tab1 == std::string_view::npos || tab2 == std::string_view::npos) continue;
    const std::string target = PathOf(line.substr(0, tab1));
    const std::string_view backup = line.substr(tab1 + 1, tab2 - tab1 - 1);
    if (backup == "-") {
      // The file did not exist before: the new one goes, if it is ours.
      const uint64_t inode = std::strtoull(std::string(line.substr(tab2 + 1)).c_str(), nullptr, 10);
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_ino) == inode) {
        ::unlink(target.c_str());
      }
    } else if (IsOurTemporary(backup)) {
      ::rename(PathOf(backup).c_str(), target.c_str());
    }
  }
  const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void Platform::RemoveStaleTemporaries() {
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsOurTemporary(entry->d_name)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  // Undo records first: the earlier files they list are among the temporaries.
  std::vector<std::string> rest;
  for (const std::string& name : stale) {
    const std::string path = PathOf(name);
    const int fd = OpenUnclaimed(path);
    if (fd < 0) continue;
    std::string bytes;
    std::array<char, 4096> block{};
    ssize_t got = 0;
    // Only an undo record is read whole; other files only as far as the record's first line.
    while ((bytes.size() < kUndoMagic.size() || bytes.starts_with(kUndoMagic)) &&
           (got = ::read(fd, block.data(), block.size())) > 0) {
      bytes.append(block.data(), static_cast<size_t>(got));
    }
    if (bytes.starts_with(kUndoMagic)) {
      UndoFileSet(bytes);
      ::unlink(path.c_str());
    } else {
      rest.push_back(name);
    }
    ::close(fd);
  }
  for (const std::string& name : rest) {
    const std::string path = PathOf(name);
    const int fd = OpenUnclaimed(path);
    if (fd < 0) continue;
    ::unlink(path.c_str());
    ::close(fd);
  }
}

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

int64_t Platform::FreeDisk() const {
  if (diskOverride) return *diskOverride;
  struct statvfs vfs {};
  if (::statvfs(directory_.c_str(), &vfs) != 0) return 0;
  if ((vfs.f_flag & ST_RDONLY) != 0) return 0;
  if (::access(directory_.c_str(), W_OK | X_OK) != 0) return 0;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

void Platform::UseEnvironment() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // The base directory rules: a relative path there is to be ignored.
  if (state != nullptr && state[0] == '/') {
    stateDirectory = std::string(state) + "/librix";
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* pw = ::getpwuid(::getuid());
      home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    if (home != nullptr && home[0] == '/')
      stateDirectory = std::string(home) + "/.local/state/librix";
  }
  if (const char* pause = std::getenv("LIBRIX_TEST_PAUSE_BEFORE")) pauseBefore = pause;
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

LocalTime Platform::Now() const {
  if (clockOverride) return *clockOverride;
  const time_t now = ::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace librix
