// The operating-system layer: files in the program's directory with their
// error codes, the directory listing, the clock, free memory and free disk.
// Everything the program reads or writes goes through one Platform, so tests
// can point it at a temporary directory, set the memory and disk figures and
// make a chosen file operation fail.
#pragma once

#include <chrono>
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

// The failure behind the last error a file operation returned, in the
// system's own terms.
struct FailureNote {
  std::string file;    // the file it concerned
  std::string reason;  // "Permission denied", "Is a directory", ...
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

  bool IsOpen() const { return fd_ >= 0 || memory_ != nullptr; }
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
  const std::string* memory_ = nullptr;  // the bytes of a file served from memory
  size_t memoryAt_ = 0;                  // where its next read starts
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
  // Flushes and closes, replaces the target and flushes the directory. A
  // target without any write bit is read-only: error 87, and the target stays
  // as it was.
  DosError Commit();
  // Throws the temporary file away; the target stays as it was.
  void Abandon();

 private:
  friend class Platform;
  Platform* platform_ = nullptr;
  int fd_ = -1;
  std::string temp_path_;
  std::string target_path_;
  std::string name_;
  bool locked_ = false;  // holds the directory's lock until committed or abandoned
};

// Which file and which version of it an undo record means: a name is
// acted on only while it still stands for that file.
struct FileKey {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  bool operator==(const FileKey&) const = default;
};

// The temporary files earlier versions wrote, "." + target + "." and 6
// letters or digits, by the targets the upper layers own: the names in
// `targets`, and every name that ends in one of `extensions` (in any case).
struct EarlierTemporaries {
  std::vector<std::string> targets;
  std::vector<std::string> extensions;
};

// Files that replace their targets together, all of them or none: each is
// staged in turn (written to a temporary file, flushed and closed, so that
// only one is open at a time), and Commit replaces the targets. Until the
// last replacement has succeeded the earlier files are kept under temporary
// names, listed in an undo record; any failure puts them back, and a run
// killed in the middle is undone by the next run's start-up
// (RemoveStaleTemporaries). The set holds the directory's lock from the
// first Stage to the end of Commit, so no other run's start-up takes its
// files for a dead run's. The set's own operations are counted under the
// name of its first file.
class FileSet {
 public:
  // An earlier file larger than `earlierLimit` bytes is not one the set
  // writes: where it cannot be linked it is replaced without being kept.
  FileSet(Platform& platform, int64_t earlierLimit)
      : platform_(platform), earlierLimit_(earlierLimit) {}
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();  // throws away what was staged and not committed

  DosError Stage(std::string_view name, std::string_view bytes);
  // What the target was when the run began (nullopt: none, or not to be
  // seen while another run was writing it). Should the set find another
  // version there at its commit, another run wrote it since: the set in
  // place is copied to a new directory of the state directory first
  // (earlierKeptIn), so that both runs' files survive.
  void SeenAtStart(std::string_view name, std::optional<FileIdentity> identity);
  DosError Commit();
  // Where Commit kept a set that another run had written, or empty.
  const std::string& earlierKeptIn() const { return earlierKeptIn_; }

 private:
  struct Member {
    std::string name;
    std::string temp;                // the staged file
    std::string backup;              // the earlier file's second name, or empty
    FileKey staged;                  // the staged file's, to know it again
    std::optional<FileKey> earlier;  // the target before the set replaced it
    std::optional<FileKey> kept;     // the backup's
    bool placed = false;             // renamed over its target
  };
  DosError Replace();
  DosError KeepChangedSet();
  DosError KeepEarlier(Member& m);
  DosError CopyEarlier(Member& m, unsigned mode);
  DosError WriteUndoRecord();
  void Undo();
  void Discard();

  Platform& platform_;
  int64_t earlierLimit_;
  std::vector<Member> members_;
  struct Seen {
    std::string name;
    std::optional<FileIdentity> identity;
  };
  std::vector<Seen> seen_;
  bool locked_ = false;  // holds the directory's lock
  std::string undo_;     // the undo record's path, while it exists
  int undoFd_ = -1;      // held, locked, while the record exists
  std::string earlierKeptIn_;
};

// A file that start-up's clean-up found and did not touch, and why.
struct LeftInPlace {
  std::string name;
  std::string why;
};

class Platform {
 public:
  explicit Platform(std::string directory = ".");

  const std::string& directory() const { return directory_; }
  // The path of a file of the program's directory (an absolute name as it is).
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

  // Puts back the earlier files of a file set whose replacement a killed run
  // left half done, then removes the temporary files that killed runs left
  // behind (".librix-x1Y2z3", and those of earlier versions that `earlier`
  // names, such as ".LIBRIX.CNF.x1Y2z3").
  // An undo record is obeyed only when it is a regular file of the user's
  // with mode 0600 that names `setNames` and temporary files alone, and
  // only when every file it names is still the one it recorded; what is not
  // obeyed stays, with the files it lists, and is noted in leftInPlace().
  // Nothing at all is done while another run holds the directory's lock (it
  // is writing), nor is anything a running writer holds locked touched. Not
  // a counted operation.
  void RemoveStaleTemporaries(const std::vector<std::string>& setNames,
                              const EarlierTemporaries& earlier = {});
  // What the clean-up left in place, in the order found.
  const std::vector<LeftInPlace>& leftInPlace() const { return leftInPlace_; }

  // The directory's advisory lock, held by one writer at a time while it
  // commits: waits up to lockPatience for another holder, then gives up with
  // "Locking conflict" (85), noted for `file`. Nested calls count. A
  // directory that cannot be locked at all (a file system without locks) is
  // written unlocked, as before there were locks.
  DosError LockDirectory(std::string_view file);
  // The lock without waiting: false while another run holds it.
  bool TryLockDirectory();
  void UnlockDirectory();
  std::chrono::milliseconds lockPatience{5000};

  // Bytes of memory the program may still take, 0 or more: what the system
  // has available, within what the process limits (address space, data)
  // still grant beyond what it uses, less a reserve for its working buffers.
  int64_t FreeMemory() const;
  // Free bytes on the disk of the directory; 0 when no file can be created there.
  int64_t FreeDisk() const;
  LocalTime Now() const;

  // Inputs that are not regular files (a pipe, a terminal, a device) are
  // read too, as a command-line tool reads what it is given; otherwise
  // they are refused with "Access denied", so that nothing waits on a FIFO.
  bool readsStreams = false;

  // Where the marked-items files go when the program's directory refuses
  // them ($XDG_STATE_HOME/librix or ~/.local/state/librix); empty: nowhere.
  std::string stateDirectory;
  // Takes stateDirectory, and the test pause (in a build with the test
  // hooks), from the environment.
  void UseEnvironment();

  // The file and the reason of an error just returned by a file operation
  // (or found by its caller in what the operation read, such as a file too
  // short: then the file of the last operation and a reason for `code`).
  FailureNote DescribeFailure(DosError code) const;

  // Test settings.
  std::optional<int64_t> memoryOverride;
  std::optional<int64_t> diskOverride;
  std::optional<LocalTime> clockOverride;
  std::optional<int64_t> printWaitOverride;  // how long lp may take, in ms (kPrintWaitMillis)
  FaultPlan faults;
  // link() fails as on a file system without hard links.
  bool linksFail = false;
  // Input files served from memory (the fuzz targets' scratch files): the
  // bytes that `name` holds on disk too, kept alive while it is open, or
  // null to read it from the directory. The operations are counted as for
  // the file on disk; only the system calls of open, read and seek go.
  std::function<const std::string*(std::string_view name)> inMemory;
  // The identity of such a file as the one who wrote it knows it (that of
  // the file on disk), or false to ask the system: Stat and Identify then
  // make no system call. Stat is counted as before.
  std::function<bool(std::string_view name, FileIdentity& identity)> identityInMemory;
  // "rename RIDEDIZU.TXT": the program stops itself (SIGSTOP) just before
  // that operation, so that a test can kill it there and nowhere else.
  std::string pauseBefore;
  int64_t operationCount() const { return operations_; }
  // Sees every counted operation ("open", "read", "seek", "close", "stat",
  // "list", "create", "write", "commit" (flush and close), "rename", "link",
  // "unlink", "syncdir" (flush the directory)) with the file it concerns.
  std::function<void(std::string_view operation, std::string_view file)> operationObserver;

  // Counts one file operation; the injected fault, or 0.
  DosError CountOperation(std::string_view operation, std::string_view file);
  // Notes a failed system call on `file` (errno as it stands) and returns its code.
  DosError SystemFailure(std::string_view file);
  // Notes a failure found without a system error and returns `code`; the
  // reason is DosErrorReason(code) unless one is given.
  DosError NoteFailure(std::string_view file, DosError code, const char* reason = nullptr);

  // Makes a new directory for one run's files in stateDirectory, named by the
  // date and time ("2024-03-15_12-00-00", then "-2" and so on when that is
  // taken); its path, or empty with the reason in `why`.
  std::string NewStateSubdirectory(const LocalTime& when, std::string& why) const;

 private:
  friend class FileSet;
  friend class OutputFile;
  DosError CreateTemporary(std::string_view name, int& fd, std::string& path);
  DosError SyncDirectory(std::string_view file);
  // The directory's lock within `patience`; false when another holds it.
  bool AcquireLock(std::chrono::milliseconds patience);
  // Replays the undo record at `name`, open (and locked) as `fd`, or notes
  // why not; the temporary names it lists go into `listed`.
  void ReplayUndoRecord(int dir, const std::string& name, int fd,
                        const std::vector<std::string>& setNames, std::vector<std::string>& listed);

  // The lock's descriptor and depth; a copy of a Platform starts unlocked.
  struct DirectoryLock {
    DirectoryLock() = default;
    DirectoryLock(const DirectoryLock&) {}
    DirectoryLock& operator=(const DirectoryLock&) { return *this; }
    DirectoryLock(DirectoryLock&& other) noexcept;
    DirectoryLock& operator=(DirectoryLock&& other) noexcept;
    ~DirectoryLock();
    int fd = -1;
    int depth = 0;  // -1 fd with a depth: the directory takes no lock
  };

  std::string directory_;
  DirectoryLock lock_;
  std::vector<LeftInPlace> leftInPlace_;
  int64_t operations_ = 0;
  std::string lastFile_;  // the file of the last counted operation
  // The failure noted since the last counted operation (code 0: none).
  DosError failedCode_ = 0;
  FailureNote failure_;
};

// What FreeMemory works from: the system's available memory, and the
// process limits with what the process uses of each.
struct MemoryFigures {
  int64_t available = 0;                // MemAvailable
  std::optional<int64_t> addressLimit;  // RLIMIT_AS, when set
  int64_t addressUsed = 0;              // VmSize
  std::optional<int64_t> dataLimit;     // RLIMIT_DATA, when set
  int64_t dataUsed = 0;                 // VmData
};

// Bytes held back from free memory for the buffers the program takes
// besides the index (the line reader's, the screen's, the libraries').
constexpr int64_t kWorkingReserve = int64_t{1} << 20;

// The memory that can still be granted: the available memory within what
// each limit leaves beyond its use, less kWorkingReserve, 0 or more.
int64_t GrantableMemory(const MemoryFigures& figures);

// The state directory the environment gives: $XDG_STATE_HOME/librix, or
// ~/.local/state/librix (the home from $HOME or the password entry); empty
// when neither is an absolute path.
std::string StateDirectoryFromEnvironment();

}  // namespace librix
