// The operating-system layer: files in the program's directory with their
// error codes, the directory listing, the clock, free memory and free disk.
// Everything the program reads or writes goes through one Platform, so tests
// can point it at a temporary directory, set the memory and disk figures and
// make a chosen file operation fail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

namespace librix {

// A file's directory entry: its modification time in local time and its size.
struct FileStamp {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t size = 0;
};

// Which file a name stands for and which version of it: a file replaced,
// rewritten or touched gets another identity.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct LocalTime {
  int year = 1992;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Fault injection for tests: the Nth file operation (counted from 1) fails
// with the given code.
struct FaultPlan {
  int64_t failAt = 0;  // 0: no fault
  DosError error = dos::kDeviceIo;
};

class Platform;

// A file open for reading. Closed when destroyed.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  bool IsOpen() const { return fd_ >= 0; }
  int64_t Size() const { return size_; }
  // Reads up to `n` bytes; `got` is what arrived (0 at the end of the file).
  DosError Read(char* buffer, size_t n, size_t& got);
  DosError Seek(int64_t offset);
  DosError Close();
  // The identity of the open file; false when it cannot be had.
  bool Identify(FileIdentity& identity) const;

 private:
  friend class Platform;
  Platform* platform_ = nullptr;
  int fd_ = -1;
  int64_t size_ = 0;
  std::string name_;
};

// A file being written: the bytes go to a temporary file in the same
// directory, which Commit flushes and renames over the target, so a failed or
// interrupted write never leaves a truncated file where a good one stood.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();  // abandons an uncommitted file

  bool IsOpen() const { return fd_ >= 0; }
  DosError Write(std::string_view bytes);
  // Flushes, replaces the target and closes. A target without any write bit
  // is read-only: error 87, and the target stays as it was.
  DosError Commit();
  // The two halves of Commit, for files that must replace their targets
  // together: Prepare flushes and closes and checks the target (the step that
  // can fail for the usual reasons), Publish renames the file over it. A file
  // prepared but never published is thrown away like an uncommitted one.
  DosError Prepare();
  DosError Publish();
  // Throws the temporary file away; the target stays as it was.
  void Abandon();

 private:
  friend class Platform;
  Platform* platform_ = nullptr;
  int fd_ = -1;
  std::string temp_path_;
  std::string target_path_;
  std::string name_;
};

class Platform {
 public:
  explicit Platform(std::string directory = ".");

  const std::string& directory() const { return directory_; }
  // The path of a file of the program's directory.
  std::string PathOf(std::string_view name) const;

  // Whether a file (or anything else) of that name exists. Not an error when not.
  bool Exists(std::string_view name);
  DosError Stat(std::string_view name, FileStamp& stamp);
  // The identity of a file, for caches: not a counted operation, and false
  // (no error) when there is no such file.
  bool Identify(std::string_view name, FileIdentity& identity) const;
  // The names of the regular files (or links to them) ending in ".CAT" in any
  // letter case, in directory order.
  DosError ListCatalogs(std::vector<std::string>& names);

  DosError OpenInput(std::string_view name, InputFile& file);
  // Reads at most `limit` bytes from the start of a file.
  DosError ReadPrefix(std::string_view name, size_t limit, std::string& bytes);
  DosError BeginOutput(std::string_view name, OutputFile& file);
  // Writes a whole file atomically.
  DosError ReplaceFile(std::string_view name, std::string_view bytes);

  // Removes the temporary files that an earlier run killed in the middle of a
  // write left behind (".LIBRIX.CNF.x1Y2z3", ".UTILS.INX.a1B2c3", ...). A
  // file still being written is locked by its writer and stays. Not a
  // counted operation; nothing is reported.
  void RemoveStaleTemporaries();

  // Bytes of memory the program may still take, 0 or more.
  int64_t FreeMemory() const;
  // Free bytes on the disk of the directory; 0 when no file can be created there.
  int64_t FreeDisk() const;
  LocalTime Now() const;

  // Test settings.
  std::optional<int64_t> memoryOverride;
  std::optional<int64_t> diskOverride;
  std::optional<LocalTime> clockOverride;
  FaultPlan faults;
  int64_t operationCount() const { return operations_; }
  // Sees every counted operation ("open", "read", "seek", "close", "stat",
  // "list", "create", "write", "commit") with the file it concerns.
  std::function<void(std::string_view operation, std::string_view file)> operationObserver;

  // Counts one file operation; the injected fault, or 0.
  DosError CountOperation(std::string_view operation, std::string_view file);

 private:
  std::string directory_;
  int64_t operations_ = 0;
};

}  // namespace librix
