// Every signal that would end the process, delivered for real (raise) to the
// program's own handlers in a child process, at the screens and steps of a
// run with marks pending: the run ends as for Ctrl-C, with 128 + the signal,
// LIBRIX.CNF and the marks written (or, after an error, the marks kept in
// the state directory), an index either whole or not there, and no
// temporary file left. SIGXFSZ is ignored instead: a write past the
// file-size limit fails where it happens, as a full disk.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "run/messages.h"
#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::Flow;
using test::TempDir;

constexpr int kBigEntries = 3000;  // below the Flow's entry limit: BIG.CAT gets an index

// A.CAT (two entries, searched line by line) and BIG.CAT (no index yet).
void WriteCatalogs(Flow& f) {
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(f.dir, "A.CAT");
  f.dir.Write("BIG.CAT", test::Generated(kBigEntries, 7, false, 0));
}

// Both entries of A.CAT marked; the run then shows the second one.
void MarkTwo(Flow& f) {
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  f.term.Press({keys::Enter, keys::F2, keys::Enter, keys::F2});
}

void RaiseAtNextKey(Flow& f, int sig) {
  f.term.AtNextKey([sig] { std::raise(sig); });
}

// Raises `sig` once, just before the first operation `what` on `file`.
void RaiseBefore(Flow& f, int sig, std::string what, std::string file) {
  f.platform.operationObserver = [=, done = false](std::string_view w, std::string_view n) mutable {
    if (!done && w == what && n == file) {
      done = true;
      std::raise(sig);
    }
  };
}

// Runs the flow in a child process with the program's handlers installed:
// the exit status, or what became of the run or the child.
std::string RunWithHandlers(Flow& f) {
  return test::RunInChildProcess([&f] {
    InstallExitSignalHandlers();
    f.Run();
    return f.scriptEnded ? std::string("waiting for a key") : std::to_string(f.status);
  });
}

enum class Index { kNone, kWhole };

struct Place {
  const char* name;
  std::function<void(Flow&, int)> arrange;  // the keys, and the signal among them
  bool errorPending = false;                // the marks go to the state directory
  Index index = Index::kNone;               // BIG.INX afterwards
};

const std::vector<Place>& Places() {
  static const std::vector<Place> places = {
      {"an entry shown",
       [](Flow& f, int sig) {
         MarkTwo(f);
         RaiseAtNextKey(f, sig);
       }},
      {"the main menu",
       [](Flow& f, int sig) {
         MarkTwo(f);
         f.term.Press(keys::F8);
         RaiseAtNextKey(f, sig);
       }},
      {"Change Rates",
       [](Flow& f, int sig) {
         MarkTwo(f);
         f.term.Press({keys::F8, keys::Down, keys::Down, keys::Enter});
         RaiseAtNextKey(f, sig);
       }},
      {"an index build's scan",
       [](Flow& f, int sig) {
         MarkTwo(f);
         f.term.Press(
             {keys::F8, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
         f.term.Press(keys::Enter);  // never reached
         // The second read: the scan has begun.
         f.platform.operationObserver = [sig, reads = 0](std::string_view w,
                                                         std::string_view n) mutable {
           if (w == "read" && n == "BIG.CAT" && ++reads == 2) std::raise(sig);
         };
       }},
      {"an index being written",
       [](Flow& f, int sig) {
         MarkTwo(f);
         f.term.Press(
             {keys::F8, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
         f.term.Press(keys::Enter);  // never reached
         RaiseBefore(f, sig, "write", "BIG.INX");
       },
       false, Index::kWhole},
      {"an error report",
       [](Flow& f, int sig) {
         MarkTwo(f);
         // A read-only LIBRIX.CNF appears: the exit cannot save the rates
         // (location 99), and the report waits for a key.
         f.term.AtNextKey([&f] {
           f.dir.Write("LIBRIX.CNF", "earlier");
           std::filesystem::permissions(f.dir.PathOf("LIBRIX.CNF"),
                                        std::filesystem::perms::owner_read);
         });
         f.term.Press(keys::F9);
         RaiseAtNextKey(f, sig);
       },
       true},
      {"the print options",
       [](Flow& f, int sig) {
         MarkTwo(f);
         f.term.Press(keys::F9);
         RaiseAtNextKey(f, sig);
       }},
  };
  return places;
}

void ExpectQuietEnd(const Flow& f, const TempDir& state, const Place& place, int sig,
                    const std::string& status) {
  EXPECT_EQ(status, std::to_string(128 + sig));
  const std::string& dir = f.dir.path();
  EXPECT_FALSE(test::HasTemporaryFile(dir));
  if (place.errorPending) {
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF"), "earlier");
    EXPECT_FALSE(f.dir.Exists("RIDEDIZU.CUR"));
    int kept = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(state.path())) {
      if (e.path().filename() == "RIDEDIZU.CUR") kept += e.file_size() == 2u * 64;
    }
    EXPECT_EQ(kept, 1) << "the marks kept in the state directory";
  } else {
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF").size(), 120u);
    EXPECT_EQ(f.dir.Read("RIDEDIZU.CUR").size(), 2u * 64);
    EXPECT_NE(f.dir.Read("RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
  }
  if (place.index == Index::kWhole) {
    EXPECT_EQ(f.dir.Read("BIG.INX").size(), (kBigEntries + 1u) * 108);
  } else {
    EXPECT_FALSE(f.dir.Exists("BIG.INX"));
  }
}

// A run with its catalogs, arranged to take `sig` at `place`, ends quietly.
void ExpectQuietEndAt(const Place& place, int sig) {
  Flow f;
  TempDir state;
  f.platform.stateDirectory = state.path();
  WriteCatalogs(f);
  place.arrange(f, sig);
  ExpectQuietEnd(f, state, place, sig, RunWithHandlers(f));
}

// The path is the same for every such signal: all of them at one screen.
TEST(ExitSignalTest, EverySignalThatWouldEndTheProcessEndsTheRunQuietly) {
  const Place& place = Places().front();
  for (int sig : ExitSignals()) {
    SCOPED_TRACE(sig);
    ExpectQuietEndAt(place, sig);
  }
}

// A few of them at every screen and step.
TEST(ExitSignalTest, AtEveryScreenAndStep) {
  for (const Place& place : Places()) {
    for (int sig : {SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
      SCOPED_TRACE(std::string(place.name) + ", signal " + std::to_string(sig));
      ExpectQuietEndAt(place, sig);
    }
  }
}

// SIGXFSZ is not an exit signal but ignored: the program goes on, and the
// write past the file-size limit that raised it fails as a full disk at its
// location (the index's, 4), with the system's reason; the marks are kept
// in the state directory and nothing is left half written.
TEST(ExitSignalTest, AWritePastTheFileSizeLimitIsAFullDisk) {
  Flow f;
  TempDir state;
  f.platform.stateDirectory = state.path();
  WriteCatalogs(f);
  MarkTwo(f);
  f.term.Press({keys::F8, keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
  f.term.RecordScreens(true);
  f.term.Press(keys::Enter);  // past the report
  const std::string report = test::RunInChildProcess([&f] {
    InstallExitSignalHandlers();
    // Room for the marks, not for the index of 3,001 records of 108 bytes.
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    f.Run();
    const std::string shown =
        f.term.ScreensAtKeys().empty() ? "" : f.term.ScreensAtKeys().back().RowBytes(25);
    return std::to_string(f.status) + "|" + shown.substr(0, 54) + "|" + ExitReport(f.ctx);
  });
  const std::string kept = [&] {
    for (const auto& e : std::filesystem::directory_iterator(state.path())) {
      return e.path().string();
    }
    return std::string();
  }();
  EXPECT_EQ(report, "1|" + MessageLine(" [Program Loc  4]  DOS error: Disk is full") +
                        "|BIG.INX: File too large (program location 4); the 2 marked items are "
                        "in " +
                        kept + "/");
  EXPECT_FALSE(f.dir.Exists("BIG.INX"));
  EXPECT_FALSE(f.dir.Exists("LIBRIX.CNF"));
  EXPECT_FALSE(test::HasTemporaryFile(f.dir.path()));
  EXPECT_EQ(std::filesystem::file_size(kept + "/RIDEDIZU.CUR"), 2u * 64);
}

}  // namespace
}  // namespace librix
