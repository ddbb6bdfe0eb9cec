// Input files served from memory (Platform::inMemory, the fuzz targets'
// scratch files) read as the same file on disk reads: the same bytes, sizes,
// counted operations, injected faults and identity, through the line reader too;
// and a file's identity served (Platform::identityInMemory) stats as on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <tuple>
#include <vector>

#include "catalog/line_reader.h"
#include "platform/platform.h"
#include "support/flow.h"

namespace librix {
namespace {

constexpr const char* kName = "T.CAT";

// Every step of a fixed script of opens, reads of several sizes, seeks (one
// before the start, one past the end), an identity and a close, as text.
std::string Script(Platform& platform) {
  std::string trace;
  platform.operationObserver = [&trace](std::string_view op, std::string_view file) {
    trace += std::string(op) + " " + std::string(file) + "; ";
  };
  InputFile file;
  DosError err = platform.OpenInput(kName, file);
  trace += "open=" + std::to_string(err) + " size=" + std::to_string(file.Size()) + "; ";
  for (const int64_t seekTo : {int64_t{-1}, int64_t{3}, int64_t{0}, int64_t{40}, int64_t{7}}) {
    for (const size_t n : {size_t{0}, size_t{1}, size_t{4}, size_t{10}, size_t{100}}) {
      std::string bytes(n, '\0');
      size_t got = 99;
      err = file.Read(bytes.data(), n, got);
      trace += "read " + std::to_string(n) + "=" + std::to_string(err) + ":" +
               (err == dos::kOk ? bytes.substr(0, got) : "-") + "|" + std::to_string(got) + "; ";
    }
    trace += "seek=" + std::to_string(file.Seek(seekTo)) + "; ";
  }
  FileIdentity identity;
  FileIdentity onDisk;
  trace += "identified=" + std::to_string(file.Identify(identity) &&
                                          platform.Identify(kName, onDisk) && identity == onDisk);
  trace += " close=" + std::to_string(file.Close()) + " open=" + std::to_string(file.IsOpen());
  platform.operationObserver = nullptr;
  return trace;
}

TEST(InputFromMemoryTest, ReadsSeeksFaultsAndIdentityAreTheFileOnDisksOwn) {
  test::TempDir dir;
  const std::string bytes = "[70000,1]  Lib: 1\r\nAB\rCD\n\x1A tail bytes";
  dir.Write(kName, bytes);
  Platform disk(dir.path());
  Platform memory(dir.path());
  int served = 0;
  memory.inMemory = [&](std::string_view name) -> const std::string* {
    if (name != kName) return nullptr;
    ++served;
    return &bytes;
  };
  const std::string want = Script(disk);
  EXPECT_EQ(Script(memory), want);
  EXPECT_EQ(served, 1);
  // A fault at every operation of the script fails the same step in both.
  const int64_t operations = disk.operationCount();
  ASSERT_GT(operations, 20);
  for (int64_t at = 1; at <= operations; ++at) {
    disk.faults.failAt = disk.operationCount() + at;
    memory.faults.failAt = memory.operationCount() + at;
    EXPECT_EQ(Script(memory), Script(disk)) << "fault at operation " << at;
  }
  // Another name is opened from disk.
  dir.Write("U.CAT", "x");
  InputFile other;
  ASSERT_EQ(memory.OpenInput("U.CAT", other), dos::kOk);
  EXPECT_EQ(other.Size(), 1);
}

TEST(InputFromMemoryTest, TheLineReaderDeliversTheSameLinesFromMemory) {
  test::TempDir dir;
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    bytes += std::string(static_cast<size_t>(i * 7 % 90), 'a' + static_cast<char>(i % 26));
    bytes += i % 3 == 0 ? "\r\n" : (i % 3 == 1 ? "\n" : "\r");
  }
  bytes += "last\x1Az";
  dir.Write(kName, bytes);
  Platform disk(dir.path());
  Platform memory(dir.path());
  memory.inMemory = [&](std::string_view) { return &bytes; };
  for (const size_t buffer :
       {size_t{4}, size_t{5}, size_t{64}, size_t{4095}, size_t{4096}, LineReader::kBufferBytes}) {
    LineReader fromDisk(disk, buffer);
    LineReader fromMemory(memory, buffer);
    int lines = 0;
    for (;;) {
      int16_t endDisk = 0;
      int16_t endMemory = 0;
      const std::string want(fromDisk.ReadLine(kName, endDisk));
      ASSERT_EQ(fromMemory.ReadLine(kName, endMemory), want) << buffer << " line " << lines;
      ASSERT_EQ(endMemory, endDisk);
      ASSERT_EQ(fromMemory.LineEndBytes(), fromDisk.LineEndBytes());
      if (endDisk != 0) break;
      ++lines;
    }
    EXPECT_GT(lines, 40) << buffer;
  }
}

TEST(InputFromMemoryTest, StatAndIdentityServedAreTheFileOnDisksOwn) {
  // Modification times before 1970, at it, a nanosecond after it and an
  // ordinary one: the stamp from the identity served is the one the system
  // gives, and so is the identity.
  test::TempDir dir;
  dir.Write(kName, "[70000,1]  Lib: 1\r\n");
  const std::string path = dir.path() + "/" + kName;
  for (const timespec when :
       {timespec{-2, 500000000}, timespec{0, 0}, timespec{0, 1}, timespec{688480496, 789000000}}) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Platform disk(dir.path());
    FileIdentity onDisk;
    ASSERT_TRUE(disk.Identify(kName, onDisk));
    Platform memory(dir.path());
    memory.identityInMemory = [&](std::string_view name, FileIdentity& identity) {
      if (name != kName) return false;
      identity = onDisk;
      return true;
    };
    FileStamp want;
    FileStamp got;
    ASSERT_EQ(disk.Stat(kName, want), dos::kOk);
    ASSERT_EQ(memory.Stat(kName, got), dos::kOk);
    const std::string at = std::to_string(when.tv_sec) + " s " + std::to_string(when.tv_nsec);
    EXPECT_EQ(
        std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second, got.size),
        std::tie(want.year, want.month, want.day, want.hour, want.minute, want.second, want.size))
        << at;
    FileIdentity identity;
    EXPECT_TRUE(memory.Identify(kName, identity) && identity == onDisk) << at;
    EXPECT_EQ(memory.operationCount(), disk.operationCount()) << "a stat is counted";
  }
  // Served, they ask the system nothing: the file gone, they still give it,
  // and a stat's injected fault still fails it.
  Platform memory(dir.path());
  FileIdentity kept;
  ASSERT_TRUE(memory.Identify(kName, kept));
  memory.identityInMemory = [&](std::string_view, FileIdentity& identity) {
    identity = kept;
    return true;
  };
  ASSERT_EQ(::unlink(path.c_str()), 0);
  FileStamp stamp;
  EXPECT_EQ(memory.Stat(kName, stamp), dos::kOk);
  EXPECT_EQ(stamp.size, kept.size);
  memory.faults.failAt = memory.operationCount() + 1;
  EXPECT_NE(memory.Stat(kName, stamp), dos::kOk);
}

}  // namespace
}  // namespace librix
