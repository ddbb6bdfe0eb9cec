#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <utility>

namespace librix {
namespace {

DosError LastError() { return DosErrorFromErrno(errno); }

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
      return LastError();
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return dos::kOk;
}

DosError InputFile::Seek(int64_t offset) {
  if (fd_ < 0) return dos::kBadFileNumber;
  if (DosError fault = platform_->CountOperation("seek", name_)) return fault;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return LastError();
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
  if (::close(fd) != 0 && fault == dos::kOk) fault = LastError();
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
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (w == 0) return dos::kDiskFull;
    done += static_cast<size_t>(w);
  }
  return dos::kOk;
}

DosError OutputFile::Commit() {
  if (DosError err = Prepare()) return err;
  return Publish();
}

DosError OutputFile::Prepare() {
  if (fd_ < 0) return dos::kBadFileNumber;
  DosError result = platform_->CountOperation("commit", name_);
  if (result == dos::kOk && ::fsync(fd_) != 0) result = LastError();
  struct stat st {};
  if (result == dos::kOk && ::stat(target_path_.c_str(), &st) == 0 &&
      (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    result = dos::kReadOnlyConflict;
  }
  if (::close(std::exchange(fd_, -1)) != 0 && result == dos::kOk) result = LastError();
  if (result != dos::kOk) Abandon();
  return result;
}

DosError OutputFile::Publish() {
  if (fd_ >= 0 || temp_path_.empty()) return dos::kBadFileNumber;
  DosError result = dos::kOk;
  if (::rename(temp_path_.c_str(), target_path_.c_str()) != 0) {
    result = LastError();
    ::unlink(temp_path_.c_str());
  }
  temp_path_.clear();
  return result;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

// --- Platform --------------------------------------------------------------

Platform::Platform(std::string directory) : directory_(std::move(directory)) {}

std::string Platform::PathOf(std::string_view name) const {
  std::string path = directory_;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

DosError Platform::CountOperation(std::string_view operation, std::string_view file) {
  ++operations_;
  if (operationObserver) operationObserver(operation, file);
  if (faults.failAt != 0 && operations_ == faults.failAt) return faults.error;
  return dos::kOk;
}

bool Platform::Exists(std::string_view name) {
  struct stat st {};
  return ::stat(PathOf(name).c_str(), &st) == 0;
}

DosError Platform::Stat(std::string_view name, FileStamp& stamp) {
  if (DosError fault = CountOperation("stat", name)) return fault;
  struct stat st {};
  if (::stat(PathOf(name).c_str(), &st) != 0) return LastError();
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
  if (DosError fault = CountOperation("list", "")) return fault;
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return LastError();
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
  return DosErrorFromErrno(err);
}

DosError Platform::OpenInput(std::string_view name, InputFile& file) {
  file.Close();
  if (DosError fault = CountOperation("open", name)) return fault;
  const int fd = ::open(PathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const DosError err = S_ISDIR(st.st_mode) ? dos::kAccessDenied : LastError();
    ::close(fd);
    return err;
  }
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

DosError Platform::BeginOutput(std::string_view name, OutputFile& file) {
  file.Abandon();
  if (DosError fault = CountOperation("create", name)) return fault;
  if (name.empty() || name.size() > 255) return dos::kBadFilename;
  std::string temp = PathOf(std::string(".") + std::string(name) + ".XXXXXX");
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return LastError();
  // Held while the file is written, so that another run's start-up can tell
  // a live temporary file from one a killed run left behind.
  ::flock(fd, LOCK_EX | LOCK_NB);
  // The new file gets the usual permissions of a created file, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file.platform_ = this;
  file.fd_ = fd;
  file.temp_path_ = std::move(temp);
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

// ".NAME.XXXXXX" where NAME is a file the program writes and XXXXXX what
// mkstemp put there.
bool IsOurTemporary(std::string_view name) {
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return false;
  for (char c : name.substr(name.size() - 6)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  const std::string_view target = name.substr(1, name.size() - 8);
  if (target == "LIBRIX.CNF" || target == "RIDEDIZU.DES" || target == "RIDEDIZU.TXT" ||
      target == "RIDEDIZU.CUR") {
    return true;
  }
  if (target.size() <= 4) return false;
  const std::string_view ext = target.substr(target.size() - 4);
  return ext == ".INX" || ext == ".inx" ||
         (ext[0] == '.' && std::toupper(static_cast<unsigned char>(ext[1])) == 'I' &&
          std::toupper(static_cast<unsigned char>(ext[2])) == 'N' &&
          std::toupper(static_cast<unsigned char>(ext[3])) == 'X');
}

}  // namespace

void Platform::RemoveStaleTemporaries() {
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsOurTemporary(entry->d_name)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    const std::string path = PathOf(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

int64_t Platform::FreeMemory() const {
  if (memoryOverride) return *memoryOverride;
  int64_t available = 0;
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  int64_t value = 0;
  std::string unit;
  while (meminfo >> key >> value) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") {
      available = value * 1024;
      break;
    }
  }
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      const auto cap = static_cast<int64_t>(limit.rlim_cur);
      if (cap < available) available = cap;
    }
  }
  return available < 0 ? 0 : available;
}

int64_t Platform::FreeDisk() const {
  if (diskOverride) return *diskOverride;
  struct statvfs vfs {};
  if (::statvfs(directory_.c_str(), &vfs) != 0) return 0;
  if ((vfs.f_flag & ST_RDONLY) != 0) return 0;
  if (::access(directory_.c_str(), W_OK | X_OK) != 0) return 0;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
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
