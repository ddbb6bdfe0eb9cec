// Files that are not regular files where the program reads one (a FIFO, a
// directory), the error codes of the system's errors, and a run with very
// few file descriptors: nothing hangs, and every failure has its code.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "run/messages.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;
using test::ShowedAnyReport;
using test::ShowedMessage;

TEST(DosErrorTest, EveryErrnoHasItsNearestCode) {
  struct Case {
    int err;
    DosError code;
  };
  const Case cases[] = {
      // The platform's table.
      {ENOENT, 53},
      {EBADF, 52},
      {EIO, 57},
      {ENOSPC, 61},
      {EDQUOT, 61},
      {ENAMETOOLONG, 64},
      {EACCES, 75},
      {EPERM, 75},
      {ENOTDIR, 76},
      {EROFS, 70},
      {EMFILE, 78},
      {ENFILE, 78},
      {ETXTBSY, 86},
      // The nearest code for the others.
      {EISDIR, 75},
      {EEXIST, 75},
      {ENOTEMPTY, 75},
      {EXDEV, 75},
      {ELOOP, 76},
      {EFBIG, 61},
      {EOVERFLOW, 62},
      {EMLINK, 67},
      {ENXIO, 68},
      {ENODEV, 68},
      {EBUSY, 86},
      {EAGAIN, 85},
      {ENOLCK, 85},
      {ESPIPE, 57},
      {ESTALE, 57},
      {EUCLEAN, 57},
      {EOPNOTSUPP, 57},
      {ETIMEDOUT, 71},
      {ENOMEDIUM, 71},
      {EMEDIUMTYPE, 72},
      {EPIPE, 25},
      // None is near.
      {EINVAL, dos::kUndefined},
      {ENOMEM, dos::kUndefined},
      {EINTR, dos::kUndefined},
      {EFAULT, dos::kUndefined},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err), c.code) << std::strerror(c.err);
    if (c.code != dos::kUndefined) {
      EXPECT_NE(DosErrorMessage(c.code), std::string("Undefined error"));
    }
  }
}

void MakeFifo(const test::TempDir& dir, const std::string& name) {
  std::filesystem::remove(dir.PathOf(name));
  ASSERT_EQ(::mkfifo(dir.PathOf(name).c_str(), 0644), 0) << std::strerror(errno);
}

// A run in a child process that an alarm ends should it ever wait on a FIFO.
std::string RunWithin10Seconds(const std::function<std::string()>& body) {
  return test::RunInChildProcess([&] {
    ::alarm(10);
    return body();
  });
}

TEST(SpecialFileTest, FifosAreAccessDeniedNeverAWait) {
  struct Case {
    const char* fifo;
    const char* expected;  // the report, or the line the run ends with
  };
  const Case cases[] = {
      {"LIBRIX.CNF", " [Program Loc  0]  DOS error: Access denied"},
      {"A.INX", " [Program Loc  7]  DOS error: Access denied"},
      // The help file is given up (a blank page), as when it cannot be opened.
      {"LIBRIX.HLP", "no report"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    const std::string result = RunWithin10Seconds([&] {
      Flow f;
      f.dir.Write("A.CAT", test::TwoEntryCatalog());
      if (std::string(c.fifo) == "LIBRIX.HLP") f.dir.Write("LIBRIX.HLP", "help\r\n");
      MakeFifo(f.dir, c.fifo);
      f.term.RecordScreens(true);
      f.term.Press({keys::Down, keys::Enter, keys::Esc});  // the instructions
      for (int i = 0; i < 4; ++i) f.term.Press(keys::Esc);
      f.Run();
      if (f.scriptEnded) return std::string("the run did not end");
      const std::string out = ShowedAnyReport(f)
                                  ? DosErrorReportText(f.ctx.err.ProgramLoc, f.ctx.err.ErrorCode)
                                  : "no report";
      return out + "\n" + std::to_string(f.status) + "\n" + ExitReport(f.ctx);
    });
    const std::string name = c.fifo;
    if (name == "LIBRIX.HLP") {
      EXPECT_EQ(result, "no report\n0\n");
    } else {
      EXPECT_EQ(result, std::string(c.expected) + "\n1\n" + name +
                            ": Not a regular file (program location " +
                            (name == "A.INX" ? "7" : "0") + ")");
    }
  }
}

TEST(SpecialFileTest, CatalogSwappedForAFifo) {
  // After its index was built, before its indexed search opens it; and a
  // catalog searched line by line, which then reads as empty.
  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "indexed" : "sequential");
    const std::string result = RunWithin10Seconds([&] {
      Flow f;
      f.dir.Write("A.CAT", test::TwoEntryCatalog());
      f.dir.SetTime("A.CAT", 1992, 3, 15);
      if (!indexed) test::WriteTooLargeIndex(f.dir, "A.CAT");
      f.platform.operationObserver = [&, done = false](std::string_view what,
                                                       std::string_view file) mutable {
        const bool moment =
            indexed ? what == "rename" && file == "A.INX" : what == "stat" && file == "A.CAT";
        if (!done && moment) {
          done = true;
          MakeFifo(f.dir, "A.CAT");
        }
      };
      f.term.RecordScreens(true);
      f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
      if (indexed) f.term.Press(keys::Enter);  // the index result
      f.term.Press(keys::Enter);               // View All
      for (int i = 0; i < 6; ++i) f.term.Press(keys::Esc);
      f.Run();
      if (f.scriptEnded) return std::string("the run did not end");
      return ShowedAnyReport(f) ? DosErrorReportText(f.ctx.err.ProgramLoc, f.ctx.err.ErrorCode)
                                : std::string("no report");
    });
    EXPECT_EQ(result, indexed ? DosErrorReportText(12, dos::kAccessDenied) : "no report");
  }
}

TEST(DescriptorTest, FiveDescriptorsKeepTheMarks) {
  // As under `ulimit -n 5`: standard input, output and error, and two more.
  // The end of the run holds one report file open at a time.
  const std::string result = test::RunInChildProcess([] {
    Flow f;
    f.dir.Write("A.CAT", test::TwoEntryCatalog());
    test::WriteTooLargeIndex(f.dir, "A.CAT");
    for (const char* name : {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"})
      f.dir.Write(name, "old");
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
    f.term.Press({keys::Enter, keys::F2, keys::Enter, keys::F2, keys::F9, keys::Esc});
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != test::kChildChannel) ::close(fd);
    }
    struct rlimit usual {};
    ::getrlimit(RLIMIT_NOFILE, &usual);
    struct rlimit limit {
      5, usual.rlim_max
    };
    ::setrlimit(RLIMIT_NOFILE, &limit);
    f.Run();
    ::setrlimit(RLIMIT_NOFILE, &usual);
    return std::to_string(f.status) + " " + ExitReport(f.ctx) + " " +
           std::to_string(f.dir.Read("RIDEDIZU.CUR").size());
  });
  EXPECT_EQ(result, "0  128");
}

}  // namespace
}  // namespace librix
