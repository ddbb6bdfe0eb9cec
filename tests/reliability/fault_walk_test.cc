// Whole runs in which one file operation after another fails: first a clean
// run is traced, then for every operation N of it a run fails at N. Each such
// run must end, name the step that owns operation N with the right message,
// and leave every file the user keeps either as it was or whole and new.
#include <gtest/gtest.h>

#include <dirent.h>

#include <optional>
#include <string>
#include <vector>

#include "rates/config_bytes.h"
#include "shell/messages.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

struct Operation {
  std::string what;
  std::string file;
};

std::string Describe(const Operation& op) { return op.what + " " + op.file; }

// The step that owns an operation, and whether its failure ends the run.
// Location -1: the failure is passed over without a report.
struct Owner {
  int loc;
  bool fatal;
};

bool IsCatalog(const std::string& file) {
  return file.size() > 4 && file.substr(file.size() - 4) == ".CAT";
}

bool IsReading(const std::string& what) {
  return what == "open" || what == "read" || what == "seek" || what == "close";
}

std::optional<Owner> OwnerOf(const Operation& op) {
  if (op.file == "LIBRIX.CNF") return Owner{IsReading(op.what) ? 0 : 99, true};
  if (op.what == "list") return Owner{1, true};
  if (op.what == "stat" && IsCatalog(op.file)) return Owner{3, true};
  // A help file that cannot be read is given up; the run goes on. One that
  // cannot be opened any more shows a blank page, and closing a file that
  // was only read loses nothing.
  if (op.file == "LIBRIX.HLP") return Owner{op.what == "read" ? 11 : -1, false};
  if (op.file.rfind("RIDEDIZU.", 0) == 0) return Owner{5, true};
  return std::nullopt;
}

const std::string kCatalogA = test::CrLf({
    "[70000,1001]    Lib:  1",
    "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
    "",
    "  Title   : AUTOSIG Version 6.8b: CIS communications program",
    "  Keywords: AUTOSIG ATO CIS COMMUNICATIONS",
    "",
    "  The CompuServe navigator.",
    "",
});
const std::string kCatalogB = test::CrLf({
    "[70000,1002]    Lib:  2",
    "PKZ110.EXE/Bin  Bytes: 162816, Count: 12000, 15-Mar-91",
    "",
    "  Title   : PKZIP 1.10 archiver",
    "  Keywords: ARCHIVE ZIP",
    "",
});

std::string OldConfig() {
  std::string bytes;
  bytes += test::ConfigRecord('D', "Baud=9600  ", 54240, 2280);
  bytes += test::ConfigRecord('A', "Baud= 300  ", 1695, 630);
  bytes += test::ConfigRecord('B', "Baud=1200  ", 6780, 1280);
  bytes += test::ConfigRecord('C', "Baud=2400  ", 13560, 1280);
  bytes += test::ConfigRecord('D', "Baud=9600  ", 54240, 2280);
  bytes += test::ConfigRecord('E', "Old modem  ", 3000, 99);
  return bytes;
}

std::string HelpText() {
  std::string text;
  for (int i = 1; i <= 30; ++i) text += "Help line " + std::to_string(i) + "\r\n";
  return text;
}

const char* const kReportFiles[] = {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"};

std::string OldReport(const char* name) { return std::string("earlier run's ") + name + "\r\n"; }

// The files of the directory whose names start with a dot: temporary files
// of writes that were never finished.
std::vector<std::string> TemporaryFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name[0] == '.') names.push_back(name);
    }
    ::closedir(d);
  }
  return names;
}

// One whole run: start-up with two catalogs, an existing LIBRIX.CNF, a help
// file and the earlier report files; rate B renamed on Change Rates; two
// pages of help; then the end of the run. Plenty of Esc at the end, so that
// a run sent elsewhere by a failure still ends.
struct WalkFlow : Flow {
  explicit WalkFlow(FaultPlan plan) {
    dir.Write("A.CAT", kCatalogA);
    dir.Write("B.CAT", kCatalogB);
    dir.Write("LIBRIX.CNF", OldConfig());
    dir.Write("LIBRIX.HLP", HelpText());
    for (const char* name : kReportFiles) dir.Write(name, OldReport(name));
    platform.faults = plan;
    platform.operationObserver = [this](std::string_view what, std::string_view file) {
      ops.push_back({std::string(what), std::string(file)});
    };
    term.RecordScreens(true);
    term.Press({keys::Down, keys::Down, keys::Enter});           // Change Rates
    term.Press({keys::Right, keys::Down, keys::Enter});          // Change [B]
    term.Type("Fast\r\r\r");
    term.Press(keys::Esc);                                       // Done
    term.Press({keys::Down, keys::Enter, keys::Enter, keys::Esc});  // Instructions, two pages
    for (int i = 0; i < 40; ++i) term.Press(keys::Esc);
  }
  std::vector<Operation> ops;
};

// Whether some screen shown at a key wait had `text` as its message line.
bool ShowedMessage(const Flow& f, const std::string& text) {
  const std::string line = MessageLine(text);
  for (const Grid& g : f.term.ScreensAtKeys()) {
    if (g.RowBytes(25).substr(0, line.size()) == line) return true;
  }
  return false;
}

bool ShowedAnyReport(const Flow& f) {
  for (const Grid& g : f.term.ScreensAtKeys()) {
    if (g.RowBytes(25).find(" [Program Loc ") != std::string::npos) return true;
  }
  return false;
}

TEST(FaultWalkTest, EveryOperationFailingInTurn) {
  WalkFlow clean(FaultPlan{});
  clean.Run();
  ASSERT_FALSE(clean.scriptEnded);
  ASSERT_EQ(clean.status, 0);
  ASSERT_FALSE(clean.ctx.err.FatalError);
  const std::string newConfig = clean.dir.Read("LIBRIX.CNF");
  ASSERT_EQ(newConfig.size(), 120u);
  ASSERT_NE(newConfig, OldConfig()) << "the run changes the rates, so a new file is told apart";
  const int64_t count = clean.platform.operationCount();
  ASSERT_EQ(static_cast<int64_t>(clean.ops.size()), count);
  ASSERT_GT(count, 5);
  ASSERT_FALSE(ShowedAnyReport(clean));

  int walked = 0;
  for (DosError error : {dos::kDeviceIo, dos::kDiskFull}) {
    for (int64_t n = 1; n <= count; ++n) {
      const Operation& op = clean.ops[static_cast<size_t>(n - 1)];
      SCOPED_TRACE("operation " + std::to_string(n) + " (" + Describe(op) + ") fails with " +
                   std::to_string(error));
      const std::optional<Owner> owner = OwnerOf(op);
      ASSERT_TRUE(owner) << "no step is known to own " << Describe(op);

      WalkFlow f(FaultPlan{n, error});
      f.Run();
      ++walked;
      ASSERT_GE(f.ops.size(), static_cast<size_t>(n));
      EXPECT_EQ(Describe(f.ops[static_cast<size_t>(n - 1)]), Describe(op));
      EXPECT_FALSE(f.scriptEnded) << "the run did not end\n" << f.Row(25);
      EXPECT_EQ(f.status, 0);
      EXPECT_EQ(f.ctx.err.FatalError, owner->fatal);
      if (owner->loc >= 0) {
        EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(owner->loc, error)))
            << "expected: " << DosErrorReportText(owner->loc, error);
      } else {
        EXPECT_FALSE(ShowedAnyReport(f)) << "a report for a harmless failure";
      }
      if (owner->fatal) {
        EXPECT_EQ(f.ctx.err.ProgramLoc, owner->loc);
        EXPECT_EQ(f.ctx.err.ErrorCode, error);
      }

      const std::string config = f.dir.Read("LIBRIX.CNF");
      EXPECT_TRUE(config == OldConfig() || config == newConfig) << "LIBRIX.CNF is torn";
      if (owner->fatal && owner->loc != 99 && owner->loc != 5) {
        EXPECT_EQ(config, OldConfig()) << "a run that failed saved its rates";
      }
      for (const char* name : kReportFiles) {
        EXPECT_EQ(f.dir.Read(name), clean.dir.Read(name)) << name;
        EXPECT_EQ(f.dir.Read(name), OldReport(name)) << name << " replaced without marks";
      }
      EXPECT_TRUE(TemporaryFiles(f.dir.path()).empty()) << TemporaryFiles(f.dir.path())[0];
    }
  }
  EXPECT_EQ(walked, 2 * count);
  RecordProperty("operations", static_cast<int>(count));
}

}  // namespace
}  // namespace librix
