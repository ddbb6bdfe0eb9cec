/*
 * Carries out file operations on one directory through POSIX calls and returns their outcome as
 * DOS error codes. Files opened by a Platform keep a pointer back to it, so it must stay in place
 * while they are in use. Counted operations first pass CountOperation, which forgets the earlier
 * failure, runs the test hooks and may inject a fault; SystemFailure and NoteFailure then record
 * what went wrong for DescribeFailure. Writing goes through BeginOutput, Write and Commit: the
 * directory's lock is taken before the temporary file is made and given back by Commit or Abandon.
 */
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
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
#include <thread>
#include <utility>

#include "platform/file_helpers.h"
#include "platform/test_hooks.h"

namespace librix {

using files::IdentityOf;
using files::IsReadOnly;
using files::kRandomChars;
using files::kTemporaryPrefix;
using files::WriteAll;

namespace {

// The name must be longer than the extension: "A.cat" passes with five characters, ".CAT" alone
// does not.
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
      name_(std::move(other.name_)),
      memory_(std::exchange(other.memory_, nullptr)),
      memoryAt_(other.memoryAt_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    // Close comes first, while platform_ and name_ still describe the old file; overwriting fd_
    // without it would leak the descriptor. Its result is dropped.
    Close();
    platform_ = other.platform_;
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    name_ = std::move(other.name_);
    memory_ = std::exchange(other.memory_, nullptr);
    memoryAt_ = other.memoryAt_;
  }
  return *this;
}

// Goes straight to the system call, so a file dropped without Close counts no operation. The bytes
// behind memory_ are not owned here and are left alone.
InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

DosError InputFile::Read(char* buffer, size_t n, size_t& got) {
  got = 0;
  if (!IsOpen()) return dos::kBadFileNumber;
  if (DosError fault = platform_->CountOperation("read", name_)) return fault;
  if (memory_ != nullptr) {
    // Seek may have moved past the end; without this test the unsigned subtraction would wrap.
    // With 10 bytes, a position of 8 and n = 5, 2 bytes are copied and the position becomes 10;
    // the next read gets 0.
    if (memoryAt_ < memory_->size()) {
      got = std::min(n, memory_->size() - memoryAt_);
      std::memcpy(buffer, memory_->data() + memoryAt_, got);
      memoryAt_ += got;
    }
    return dos::kOk;
  }
  // One read may bring less than was asked, as from a pipe, so this loops until the buffer is full
  // or the file ends. With 30 bytes left and n = 100, the first pass gets 30, the second 0, and
  // the result is kOk with `got` at 30. After an error `got` still tells how much arrived before
  // it.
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
  if (!IsOpen()) return dos::kBadFileNumber;
  if (DosError fault = platform_->CountOperation("seek", name_)) return fault;
  if (memory_ != nullptr) {
    if (offset < 0) {
      errno = EINVAL;  // as lseek says
      return platform_->SystemFailure(name_);
    }
    // A position past the end is accepted, as lseek accepts it; the next Read then gets nothing.
    memoryAt_ = static_cast<size_t>(offset);
    return dos::kOk;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
    return platform_->SystemFailure(name_);
  return dos::kOk;
}

bool InputFile::Identify(FileIdentity& identity) const {
  // A file served from memory is the one of its name on disk.
  if (memory_ != nullptr) return platform_->Identify(name_, identity);
  struct stat st {};
  // Asks the descriptor, not the name, so the answer is for the opened file even when another has
  // since been renamed over it.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

DosError InputFile::Close() {
  if (memory_ != nullptr) {
    memory_ = nullptr;
    return platform_->CountOperation("close", name_);
  }
  if (fd_ < 0) return dos::kOk;
  // The descriptor is given up before the fault check, so an injected fault still closes the file
  // and a second Close finds nothing to do. Of two failures the injected one is returned.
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
      name_(std::move(other.name_)),
      locked_(std::exchange(other.locked_, false)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // Must run before the members are overwritten: it needs the old temporary path to unlink and
    // the old platform_ to unlock.
    Abandon();
    platform_ = other.platform_;
    fd_ = std::exchange(other.fd_, -1);
    temp_path_ = std::move(other.temp_path_);
    target_path_ = std::move(other.target_path_);
    name_ = std::move(other.name_);
    locked_ = std::exchange(other.locked_, false);
  }
  return *this;
}

OutputFile::~OutputFile() { Abandon(); }

DosError OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return dos::kBadFileNumber;
  if (DosError fault = platform_->CountOperation("write", name_)) return fault;
  int err = 0;
  if (!WriteAll(fd_, bytes, err)) {
    // SystemFailure reads errno, so the error WriteAll handed back is put there first. The file
    // stays open after a failure; Abandon or the destructor clears it away.
    errno = err;
    return platform_->SystemFailure(name_);
  }
  return dos::kOk;
}

// Each step runs only while `result` is kOk, except the close, which must happen either way. The
// flush precedes the rename so that after a crash the target's name cannot stand for data that
// never reached the disk.
DosError OutputFile::Commit() {
  if (fd_ < 0) return dos::kBadFileNumber;
  DosError result = platform_->CountOperation("commit", name_);
  if (result == dos::kOk && ::fsync(fd_) != 0) result = platform_->SystemFailure(name_);
  // A rename needs write permission on the directory, not on the target, so it would replace a
  // read-only file without complaint.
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
  // The temporary name is gone after the rename; clearing it leaves a later Abandon nothing to
  // unlink.
  temp_path_.clear();
  // Done before unlocking, as it can flush through the lock's own descriptor. An error here is
  // returned although the target has already been replaced.
  const DosError synced = platform_->SyncDirectory(name_);
  if (std::exchange(locked_, false)) platform_->UnlockDirectory();
  return synced;
}

// Can be called repeatedly, and on a file never opened: each part undoes itself once, and
// platform_ is used only while the lock is held. Failures to close or unlink are not reported.
void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
  if (std::exchange(locked_, false)) platform_->UnlockDirectory();
}

// --- Platform --------------------------------------------------------------

Platform::Platform(std::string directory) : directory_(std::move(directory)) {}

// With the directory "data", "A.CAT" becomes "data/A.CAT"; an empty directory leaves the name as
// it is.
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
  // Keeps DescribeFailure from explaining this operation's error with an older note.
  failedCode_ = dos::kOk;
  if (operationObserver) operationObserver(operation, file);
  if (!pauseBefore.empty() && pauseBefore == std::string(operation) + " " + std::string(file)) {
    std::raise(SIGSTOP);
  }
  // Tested for equality, so the fault strikes once: with failAt 3 the third operation fails and
  // the fourth goes through. The observer has seen the operation by then.
  if (faults.failAt != 0 && operations_ == faults.failAt) {
    return NoteFailure(file, faults.error);
  }
  return dos::kOk;
}

DosError Platform::SystemFailure(std::string_view file) {
  // Copied before anything else, since building the strings may change errno. Callers likewise
  // must come here before any clean-up call.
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
  // The note is used only when it is for the code asked about; for a code the caller worked out
  // itself, the last counted file and the general reason serve.
  if (failedCode_ != dos::kOk && failedCode_ == code) return failure_;
  return {lastFile_, DosErrorReason(code)};
}

DosError Platform::SyncDirectory(std::string_view file) {
  if (DosError fault = CountOperation("syncdir", file)) return fault;
  // The lock's descriptor is the directory's: no other one is needed (a run
  // may have very few).
  const int dir =
      lock_.fd >= 0 ? lock_.fd : ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return SystemFailure(file);
  DosError result = dos::kOk;
  // Some file systems cannot flush a directory; that is no failure of the write.
  if (::fsync(dir) != 0 && errno != EINVAL && errno != EROFS) result = SystemFailure(file);
  // Closing the lock's descriptor here would release the lock.
  if (dir != lock_.fd) ::close(dir);
  return result;
}

Platform::DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)), depth(std::exchange(other.depth, 0)) {}

Platform::DirectoryLock& Platform::DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    // Closing the descriptor is also what releases the flock on it.
    if (fd >= 0) ::close(fd);
    fd = std::exchange(other.fd, -1);
    depth = std::exchange(other.depth, 0);
  }
  return *this;
}

Platform::DirectoryLock::~DirectoryLock() {
  if (fd >= 0) ::close(fd);
}

// True means the caller may write and owes one UnlockDirectory, whether or not a lock was really
// obtained; false means another holder outlasted `patience`, and nothing is owed.
bool Platform::AcquireLock(std::chrono::milliseconds patience) {
  if (lock_.depth > 0) {
    ++lock_.depth;
    return true;
  }
  // On the directory itself: no lock file to leave behind, and a directory
  // the program may read but not write can be locked all the same.
  const int fd = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The steady clock keeps a change of the system's time from stretching or cutting the wait.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  bool held = false;
  while (fd >= 0) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      held = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;  // no locks here: written unlocked
    // Checked after an attempt, so a patience of 0 still makes one try.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return false;
    }
    // A holder that is working lets go within moments; one that is
    // stopped is given up on at the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (held) {
    lock_.fd = fd;
  } else if (fd >= 0) {
    ::close(fd);
  }
  // Set even with no descriptor to hold, so that nested calls and unlocks balance in an unlockable
  // directory too.
  lock_.depth = 1;
  return true;
}

DosError Platform::LockDirectory(std::string_view file) {
  if (AcquireLock(lockPatience)) return dos::kOk;
  return NoteFailure(file, dos::kLockingConflict,
                     "another run of librix holds the directory and does not let go");
}

bool Platform::TryLockDirectory() { return AcquireLock(std::chrono::milliseconds(0)); }

void Platform::UnlockDirectory() {
  // From depth 2, the first call leaves 1 and keeps the lock; the second reaches 0 and closes it.
  // A call at depth 0 does nothing.
  if (lock_.depth == 0 || --lock_.depth > 0) return;
  if (lock_.fd >= 0) ::close(std::exchange(lock_.fd, -1));
}

bool Platform::Exists(std::string_view name) {
  struct stat st {};
  // Follows links, so a link to nothing counts as absent, as does a path that cannot be examined.
  return ::stat(PathOf(name).c_str(), &st) == 0;
}

DosError Platform::Stat(std::string_view name, FileStamp& stamp) {
  if (DosError fault = CountOperation("stat", name)) return fault;
  time_t mtime = 0;
  int64_t size = 0;
  FileIdentity known;
  if (identityInMemory && identityInMemory(name, known)) {
    constexpr int64_t kNs = 1000000000;
    // Division truncates toward zero, so times before 1970 with a fraction need one second less:
    // -1500000000 ns gives -1, then -2, while -2000000000 ns has no remainder and stays -2.
    mtime = static_cast<time_t>(known.modifiedNs / kNs - (known.modifiedNs % kNs < 0 ? 1 : 0));
    size = known.size;
  } else {
    struct stat st {};
    if (::stat(PathOf(name).c_str(), &st) != 0) return SystemFailure(name);
    mtime = st.st_mtime;
    size = static_cast<int64_t>(st.st_size);
  }
  struct tm local {};
  localtime_r(&mtime, &local);
  stamp.year = local.tm_year + 1900;
  stamp.month = local.tm_mon + 1;
  stamp.day = local.tm_mday;
  stamp.hour = local.tm_hour;
  stamp.minute = local.tm_min;
  stamp.second = local.tm_sec;
  stamp.size = size;
  return dos::kOk;
}

bool Platform::Identify(std::string_view name, FileIdentity& identity) const {
  if (identityInMemory && identityInMemory(name, identity)) return true;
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
    // readdir returns null both at the end and on an error; only an errno cleared beforehand tells
    // them apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (!EndsWithCat(name)) continue;
    struct stat st {};
    // Follows links, so a link to a regular file is listed; an entry that has vanished since it
    // was read is passed over.
    if (::stat(PathOf(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  if (err != 0) {
    // Restored because closedir may have changed it. The names gathered before the error stay in
    // `names`.
    errno = err;
    return SystemFailure(".");
  }
  return dos::kOk;
}

DosError Platform::OpenInput(std::string_view name, InputFile& file) {
  // A file still open is closed first, which counts as an operation of its own; if the open then
  // fails, `file` stays closed.
  file.Close();
  if (DosError fault = CountOperation("open", name)) return fault;
  if (inMemory) {
    if (const std::string* bytes = inMemory(name)) {
      file.platform_ = this;
      file.memory_ = bytes;
      file.memoryAt_ = 0;
      file.size_ = static_cast<int64_t>(bytes->size());
      file.name_ = std::string(name);
      return dos::kOk;
    }
  }
  // Never a wait: a FIFO or a device opened without O_NONBLOCK can block
  // until someone else opens its other end.
  const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemFailure(name);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Noted before the close, which could overwrite errno.
    const DosError err = SystemFailure(name);
    ::close(fd);
    return err;
  }
  // Directories are refused even when readsStreams lets pipes and devices through.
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
  // The whole of `limit` is allocated up front, then cut to what arrived: a limit of 128 on a
  // 40-byte file ends with 40 bytes.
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
  // Checked here because the temporary file has a name of its own, so a bad target name would
  // otherwise surface only at the rename.
  if (name.empty() || name.size() > 255) return NoteFailure(name, dos::kBadFilename);
  std::string path = PathOf(std::string(kTemporaryPrefix) + std::string(kRandomChars, 'X'));
  // mkstemp writes the chosen characters over the X's in `path`, from whose end the bare file name
  // is taken below.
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
  // Locked before the temporary file exists, so that another run's start-up cannot clear it away.
  if (DosError err = LockDirectory(name)) return err;
  int fd = -1;
  std::string temp;
  if (DosError err = CreateTemporary(name, fd, temp)) {
    // `file` does not own the lock yet, so its Abandon would not release it.
    UnlockDirectory();
    return err;
  }
  file.locked_ = true;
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
  // On an early return the destructor of `file` removes the temporary file and unlocks.
  if (DosError err = file.Write(bytes)) return err;
  return file.Commit();
}

int64_t Platform::FreeDisk() const {
  if (diskOverride) return *diskOverride;
  struct statvfs vfs {};
  if (::statvfs(directory_.c_str(), &vfs) != 0) return 0;
  if ((vfs.f_flag & ST_RDONLY) != 0) return 0;
  if (::access(directory_.c_str(), W_OK | X_OK) != 0) return 0;
  // f_bavail is what an unprivileged user may take, in units of f_frsize: 1000 blocks of 4096
  // bytes give 4096000.
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

void Platform::UseEnvironment() {
  // An empty answer keeps the stateDirectory already set, whereas pauseBefore is overwritten
  // either way.
  if (std::string state = StateDirectoryFromEnvironment(); !state.empty()) stateDirectory = state;
  pauseBefore = TestPauseFromEnvironment();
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
