// Real faults instead of injected ones: a full disk and a read-only directory
// (small tmpfs mounts, where the machine lets the tests mount), and files
// removed or replaced while librix runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "run/messages.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;
using test::ShowedAnyReport;
using test::ShowedMessage;

const std::string kCatalog = test::TwoEntryCatalog();

const std::string kOldConfig(120, 'C');  // contents are not checked on loading
const char* const kReportFiles[] = {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"};

bool HasTemporaryFiles(const test::TempDir& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    if (e.path().filename().string()[0] == '.') return true;
  }
  return false;
}

// A Flow whose directory is a tmpfs of `kilobytes`, unmounted before the
// directory goes. Mounting needs root (or CAP_SYS_ADMIN); `mounted` says.
struct TmpfsFlow : Flow {
  explicit TmpfsFlow(int kilobytes) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted = true;
    } else {
      why = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
    }
    platform.diskOverride.reset();  // the real free space
    term.RecordScreens(true);
  }
  ~TmpfsFlow() {
    if (mounted) ::umount2(dir.path().c_str(), MNT_DETACH);
  }
  bool RemountReadOnly() {
    return ::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  // Fills the disk, then frees `pages` pages of 4096 bytes.
  void Fill(int pages) {
    const int fd = ::open(dir.PathOf("FILLER").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
      size += static_cast<off_t>(block.size());
    }
    ASSERT_EQ(::ftruncate(fd, size > 4096 * pages ? size - 4096 * pages : 0), 0);
    ::close(fd);
  }
  bool mounted = false;
  std::string why;
};

void Choose(Flow& f, int catalog) {
  for (int i = 0; i < 3 + catalog; ++i) f.term.Press(keys::Down);
  f.term.Press(keys::Enter);
}

void WriteEarlierReports(const test::TempDir& dir) {
  for (const char* name : kReportFiles) dir.Write(name, std::string("earlier ") + name + "\r\n");
}

void ExpectEarlierReports(const test::TempDir& dir) {
  for (const char* name : kReportFiles) {
    EXPECT_EQ(dir.Read(name), std::string("earlier ") + name + "\r\n") << name;
  }
}

TEST(RealFaultTest, FullDiskWhenSavingTheRates) {
  TmpfsFlow f(64);
  if (!f.mounted) GTEST_SKIP() << f.why;
  f.dir.Write("A.CAT", kCatalog);
  f.dir.Write("LIBRIX.CNF", kOldConfig);
  WriteEarlierReports(f.dir);
  f.Fill(0);
  f.term.Press({keys::Down, keys::Down, keys::Enter, keys::Esc, keys::Esc, keys::Esc, keys::Esc});
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(99, dos::kDiskFull)));
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), kOldConfig);
  ExpectEarlierReports(f.dir);
  EXPECT_FALSE(HasTemporaryFiles(f.dir));
}

TEST(RealFaultTest, FullDiskWhenWritingTheReportFiles) {
  TmpfsFlow f(64);
  if (!f.mounted) GTEST_SKIP() << f.why;
  f.dir.Write("A.CAT", kCatalog);
  test::WriteTooLargeIndex(f.dir, "A.CAT");  // searched line by line, no index to write
  f.dir.Write("LIBRIX.CNF", kOldConfig);
  WriteEarlierReports(f.dir);
  // One page free: room for the new LIBRIX.CNF (the old one's page comes
  // back with the rename), not for three new report files.
  f.Fill(1);
  Choose(f, 1);
  f.term.Press({keys::Enter, keys::F2, keys::Enter, keys::F2, keys::F9});
  for (int i = 0; i < 5; ++i) f.term.Press(keys::Esc);
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(5, dos::kDiskFull)));
  ExpectEarlierReports(f.dir);
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF").size(), 120u);
  EXPECT_FALSE(HasTemporaryFiles(f.dir));
}

TEST(RealFaultTest, FullDiskWhenBuildingAnIndex) {
  // The free space is asked first: no room, a warning, no index, the run goes on.
  {
    TmpfsFlow f(64);
    if (!f.mounted) GTEST_SKIP() << f.why;
    f.dir.Write("A.CAT", kCatalog);
    f.Fill(0);
    Choose(f, 1);
    for (int i = 0; i < 8; ++i) f.term.Press(keys::Esc);
    f.Run();
    EXPECT_FALSE(f.scriptEnded);
    EXPECT_TRUE(ShowedMessage(f, "    Not room on Disk for this Index"));
    // Only the rates, at the end, meet the full disk as an error.
    EXPECT_EQ(f.ctx.err.ProgramLoc, ProgramLocation::kSaveRates);
    EXPECT_FALSE(f.dir.Exists("A.INX"));
    EXPECT_FALSE(HasTemporaryFiles(f.dir));
  }
  // A disk that claims room it does not have (a quota, a shared disk filling
  // up meanwhile): the write itself fails, and nothing is left half-written.
  {
    TmpfsFlow f(64);
    f.dir.Write("A.CAT", kCatalog);
    f.Fill(0);
    f.platform.diskOverride = int64_t{1} << 30;
    Choose(f, 1);
    for (int i = 0; i < 8; ++i) f.term.Press(keys::Esc);
    f.Run();
    EXPECT_FALSE(f.scriptEnded);
    EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(4, dos::kDiskFull)));
    EXPECT_FALSE(f.dir.Exists("A.INX"));
    EXPECT_FALSE(HasTemporaryFiles(f.dir));
  }
}

TEST(RealFaultTest, ReadOnlyDirectory) {
  TmpfsFlow f(256);
  if (!f.mounted) GTEST_SKIP() << f.why;
  f.dir.Write("A.CAT", kCatalog);
  f.dir.Write("LIBRIX.CNF", kOldConfig);
  WriteEarlierReports(f.dir);
  if (!f.RemountReadOnly())
    GTEST_SKIP() << "remounting the tmpfs read-only failed: " << std::strerror(errno);
  // The index cannot be built (no room where nothing can be created); an
  // entry is marked; the end of the run cannot save the rates.
  Choose(f, 1);
  f.term.Press({keys::Enter, keys::Enter, keys::F2, keys::F9});
  for (int i = 0; i < 6; ++i) f.term.Press(keys::Esc);
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(99, dos::kWriteProtect)));
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), kOldConfig);
  ExpectEarlierReports(f.dir);
  EXPECT_FALSE(f.dir.Exists("A.INX"));
}

// --- Files that change while the program runs ---------------------------------

// Runs `change` once, when the program first performs `what` on `file`.
void OnOperation(Flow& f, std::string what, std::string file, std::function<void()> change) {
  f.platform.operationObserver = [=, done = false](std::string_view w, std::string_view n) mutable {
    if (!done && w == what && n == file) {
      done = true;
      change();
    }
  };
}

TEST(ChangedFileTest, HelpFileRemovedAfterStartUp) {
  Flow f;
  f.dir.Write("A.CAT", kCatalog);
  f.dir.Write("LIBRIX.HLP", "Help line\r\n");
  OnOperation(f, "stat", "A.CAT", [&] { std::filesystem::remove(f.dir.PathOf("LIBRIX.HLP")); });
  f.term.RecordScreens(true);
  f.term.Press({keys::Down, keys::Enter, keys::Enter, keys::Esc});
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_EQ(f.status, 0);
  EXPECT_FALSE(f.ctx.err.FatalError);
  EXPECT_FALSE(ShowedAnyReport(f));
}

TEST(ChangedFileTest, HelpFileReplacedByABinaryFile) {
  Flow f;
  f.dir.Write("A.CAT", kCatalog);
  f.dir.Write("LIBRIX.HLP", "Help line\r\n");
  OnOperation(f, "stat", "A.CAT", [&] { f.dir.Write("LIBRIX.HLP", std::string(5000, '\x01')); });
  f.term.RecordScreens(true);
  // The report of the reading, then the main menu again, and its end.
  f.term.Press({keys::Down, keys::Enter, keys::Enter, keys::Enter, keys::Esc, keys::Esc});
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(11, dos::kBufferTooSmall)));
  EXPECT_FALSE(f.ctx.err.FatalError);
  EXPECT_EQ(f.dir.Read("LIBRIX.CNF").size(), 120u) << "the run ended normally";
}

TEST(ChangedFileTest, CatalogRemovedBeforeItsIndexedSearch) {
  Flow f;
  f.dir.Write("A.CAT", kCatalog);
  f.dir.SetTime("A.CAT", 1992, 3, 15);
  f.term.RecordScreens(true);
  // The visit builds the index; then the catalog goes before View All.
  OnOperation(f, "commit", "A.INX", [&] { std::filesystem::remove(f.dir.PathOf("A.CAT")); });
  Choose(f, 1);
  f.term.Press({keys::Enter, keys::Enter});
  for (int i = 0; i < 6; ++i) f.term.Press(keys::Esc);
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(12, dos::kFileNotFound)));
  EXPECT_TRUE(f.ctx.err.FatalError);
}

TEST(ChangedFileTest, CatalogCutShortDuringAnIndexedSearch) {
  Flow f;
  f.dir.Write("A.CAT", kCatalog);
  f.dir.SetTime("A.CAT", 1992, 3, 15);
  f.term.RecordScreens(true);
  // Once the first entry has been read, the file loses its second entry.
  bool cut = false;
  f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
    if (!cut && what == "seek" && file == "A.CAT") {
      cut = true;
      EXPECT_EQ(::truncate(f.dir.PathOf("A.CAT").c_str(), 100), 0);
    }
  };
  Choose(f, 1);
  f.term.Press({keys::Enter, keys::Enter, keys::Enter, keys::Enter});
  for (int i = 0; i < 6; ++i) f.term.Press(keys::Esc);
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_TRUE(cut);
  EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(9, dos::kInputPastEnd)) ||
              ShowedMessage(f, DosErrorReportText(8, dos::kInputPastEnd)));
  EXPECT_TRUE(f.ctx.err.FatalError);
}

TEST(ChangedFileTest, CatalogReplacedBetweenVisitsGetsANewIndex) {
  Flow f;
  f.dir.Write("A.CAT", kCatalog);
  f.dir.SetTime("A.CAT", 1992, 3, 15);
  // After the first visit's index, the catalog is rewritten with one entry.
  OnOperation(f, "commit", "A.INX", [&] {
    f.dir.Write("A.CAT", kCatalog.substr(0, kCatalog.find("[71111")));
    f.dir.SetTime("A.CAT", 1992, 3, 16);
  });
  Choose(f, 1);
  f.term.Press(
      {keys::Enter, keys::Enter, keys::F3});  // index result, View All: the new one is built
  for (int i = 0; i < 8; ++i) f.term.Press(keys::Esc);
  f.Run();
  EXPECT_FALSE(f.scriptEnded);
  EXPECT_FALSE(f.ctx.err.FatalError);
  // The index on disk describes the catalog as it is now: a header and one entry.
  EXPECT_EQ(f.dir.Read("A.INX").size(), 2u * 108);
}

}  // namespace
}  // namespace librix
