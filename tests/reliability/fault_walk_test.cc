// Whole runs in which one file operation after another fails: first a clean
// run is traced, then for every operation N of it (opening, reading, writing,
// flushing, renaming, linking, unlinking, flushing the directory) a run fails
// at N. Each such run must end with status 1 after its report, name the step
// that owns operation N with the right message, leave every file the user
// keeps either as it was or whole and new, and keep its marks elsewhere when
// they could not be saved.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "marks/marks.h"
#include "rates/config_bytes.h"
#include "run/messages.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;
using test::ShowedAnyReport;
using test::ShowedMessage;

struct Operation {
  std::string what;
  std::string file;
  bool startup;  // before the first key was read
  bool indexed;  // while row 24 names an indexed search
};

std::string Describe(const Operation& op) { return op.what + " " + op.file; }

// The step that owns an operation, and whether its failure ends the run.
// Location -1: the failure is passed over without a report (a catalog pass
// takes a read failure for the end of the file; a file only read is closed
// without loss; the help file is given up).
struct Owner {
  int loc;
  bool fatal;
};

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsReading(const std::string& what) {
  return what == "open" || what == "read" || what == "seek" || what == "close";
}

// Owners of the operations of a traced run, in order. Start-up is what
// happens before the first key is read; the catalog reads of an indexed
// search (its label is on row 24 before it opens the catalog) are its own
// steps, every other catalog read is a pass of the line reader.
std::vector<std::optional<Owner>> OwnersOf(const std::vector<Operation>& ops) {
  std::vector<std::optional<Owner>> owners;
  std::string indexedCatalog;  // the catalog an indexed search has open
  for (const Operation& op : ops) {
    const bool reading = IsReading(op.what);
    std::optional<Owner> owner;
    if (op.file == "LIBRIX.CNF") {
      owner = Owner{reading ? 0 : 99, true};
    } else if (op.what == "list") {
      owner = Owner{1, true};
    } else if (op.file == "LIBRIX.HLP") {
      owner = Owner{op.what == "read" ? 11 : -1, false};
    } else if (op.file.rfind("RIDEDIZU.", 0) == 0) {
      owner = Owner{5, true};
    } else if (EndsWith(op.file, ".INX")) {
      if (!reading) {
        owner = Owner{4, true};
      } else if (op.startup) {
        owner = Owner{7, true};
      } else {
        owner = Owner{6, true};
      }
    } else if (EndsWith(op.file, ".CAT")) {
      if (op.what == "stat") {
        owner = op.startup ? Owner{3, true} : Owner{-1, false};
      } else if (op.what == "open" && op.indexed) {
        indexedCatalog = op.file;
        owner = Owner{12, true};
      } else if (op.file == indexedCatalog) {
        if (op.what == "seek") owner = Owner{8, true};
        if (op.what == "read") owner = Owner{9, true};
        if (op.what == "close") {
          owner = Owner{13, true};
          indexedCatalog.clear();
        }
      } else {
        owner = Owner{-1, false};
      }
    }
    owners.push_back(owner);
  }
  return owners;
}

const char* const kReportFiles[] = {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"};

// Three entries, in libraries 1, 12 and 3.
const std::string kCatalog =
    test::TwoEntryCatalog() + test::CrLf({
                                  "[72222,3333]    Lib:  3",
                                  "PKZ110.EXE/Bin  Bytes: 162816, Count:12000, 15-Mar-91",
                                  "",
                                  "  Title   : PKZIP 1.10 archiver",
                                  "  Keywords: ARCHIVE ZIP MODEM",
                                  "",
                              });

void WriteCatalog(const test::TempDir& dir, const std::string& name) {
  dir.Write(name, kCatalog);
  dir.SetTime(name, 1992, 3, 15);
}

// B.INX as a run before this one left it.
const std::string& EarlierIndex() {
  static const std::string bytes = [] {
    Flow f;
    WriteCatalog(f.dir, "B.CAT");
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
    f.term.Press({keys::Enter, keys::F9});  // the result screen, then the end
    f.Run();
    return f.dir.Read("B.INX");
  }();
  return bytes;
}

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

// One whole run: start-up with three catalogs (A without an index, B with
// the index of an earlier run, C too large for an index), an existing
// LIBRIX.CNF, a help file and the earlier report files; rate B renamed on
// Change Rates; two pages of help; View All over C line by line marking its
// first entry; A's index built and a keyword search marking an entry; View
// All over B's index marking two entries and run to its end; the end of the
// run without printing. Plenty of Esc at the end, so that a run sent
// elsewhere by a failure still ends.
struct WalkFlow : Flow {
  explicit WalkFlow(FaultPlan plan) {
    WriteCatalog(dir, "A.CAT");
    WriteCatalog(dir, "B.CAT");
    dir.Write("B.INX", EarlierIndex());
    WriteCatalog(dir, "C.CAT");
    test::WriteTooLargeIndex(dir, "C.CAT");
    dir.Write("LIBRIX.CNF", OldConfig());
    dir.Write("LIBRIX.HLP", HelpText());
    for (const char* name : kReportFiles) dir.Write(name, OldReport(name));
    platform.faults = plan;
    platform.stateDirectory = state.path();
    platform.operationObserver = [this](std::string_view what, std::string_view file) {
      const bool indexed = screen.grid().RowBytes(24).find("[Indexed Search]") != std::string::npos;
      ops.push_back(
          {std::string(what), std::string(file), term.KeysLeft() == scriptLength, indexed});
    };
    term.RecordScreens(true);
    term.Press({keys::Down, keys::Down, keys::Enter});   // Change Rates
    term.Press({keys::Right, keys::Down, keys::Enter});  // Change [B]
    term.Type("Fast\r\r\r");
    term.Press(keys::Esc);                                          // Done
    term.Press({keys::Down, keys::Enter, keys::Enter, keys::Esc});  // Instructions, two pages
    Choose(3);
    term.Press({keys::Enter, keys::F2, keys::F8});  // View All line by line
    Choose(1);
    term.Press({keys::Enter, keys::Down, keys::Enter});  // the index result; Keyword
    term.Type("modem\r");
    term.Press({keys::F2, keys::F8});
    Choose(2);
    // View All to the end of the index, and the notice.
    term.Press({keys::Enter, keys::F2, keys::Enter, keys::F2, keys::F3, keys::Enter});
    term.Press(keys::F9);
    term.Press(keys::Esc);  // no printing
    for (int i = 0; i < 40; ++i) term.Press(keys::Esc);
    scriptLength = term.KeysLeft();
  }
  void Choose(int catalog) {
    for (int i = 0; i < 3 + catalog; ++i) term.Press(keys::Down);
    term.Press(keys::Enter);
  }
  test::TempDir state;
  std::vector<Operation> ops;
  size_t scriptLength = 0;
};

// The files of the one directory under the state directory, or none.
std::optional<std::array<std::string, 3>> KeptReports(const WalkFlow& f) {
  std::vector<std::filesystem::path> runs;
  for (const auto& e : std::filesystem::directory_iterator(f.state.path()))
    runs.push_back(e.path());
  if (runs.size() != 1) return std::nullopt;
  std::array<std::string, 3> files;
  for (int k = 0; k < 3; ++k) {
    std::ifstream in(runs[0] / kReportFiles[k], std::ios::binary);
    files[k] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

struct Files {
  std::string config, indexA, indexB;
  std::array<std::string, 3> reports;
};

Files FilesOf(const Flow& f) {
  return {f.dir.Read("LIBRIX.CNF"),
          f.dir.Exists("A.INX") ? f.dir.Read("A.INX") : "(none)",
          f.dir.Read("B.INX"),
          {f.dir.Read(kReportFiles[0]), f.dir.Read(kReportFiles[1]), f.dir.Read(kReportFiles[2])}};
}

// The report files of a run are the earlier ones, all three, or new ones, all
// three and whole: the header list ends with its form feed, the store holds
// whole 64-byte records, one per item the list counts.
void ExpectReportsOldOrWhole(const Files& files, const Files& clean, bool silentFault) {
  int old = 0;
  for (int k = 0; k < 3; ++k) old += files.reports[k] == OldReport(kReportFiles[k]);
  if (old == 3) return;
  EXPECT_EQ(old, 0) << "report files of two runs mixed";
  if (!silentFault) {
    EXPECT_EQ(files.reports, clean.reports);
    return;
  }
  // A catalog pass that lost its file marks fewer entries.
  const std::string& txt = files.reports[1];
  const std::string& cur = files.reports[2];
  EXPECT_TRUE(!cur.empty() && cur.size() % 64 == 0) << cur.size();
  EXPECT_TRUE(EndsWith(txt, "\f\r\n"));
  EXPECT_NE(txt.find(" Total " + std::string(cur.size() / 64 < 10 ? "  " : " ") +
                     std::to_string(cur.size() / 64) + " "),
            std::string::npos);
}

TEST(FaultWalkTest, EveryOperationFailingInTurn) {
  WalkFlow clean(FaultPlan{});
  clean.Run();
  ASSERT_FALSE(clean.scriptEnded);
  ASSERT_EQ(clean.status, 0);
  ASSERT_FALSE(clean.ctx.err.FatalError);
  ASSERT_FALSE(ShowedAnyReport(clean));
  const Files cleanFiles = FilesOf(clean);
  ASSERT_EQ(cleanFiles.config.size(), 120u);
  ASSERT_NE(cleanFiles.config, OldConfig()) << "the run changes the rates";
  ASSERT_EQ(cleanFiles.indexB, EarlierIndex());
  ASSERT_EQ(cleanFiles.indexA.size(), EarlierIndex().size()) << "A's index is built";
  ASSERT_EQ(cleanFiles.reports[2].size(), 4u * 64) << "four items are marked";
  const int64_t count = clean.platform.operationCount();
  ASSERT_EQ(static_cast<int64_t>(clean.ops.size()), count);
  const std::vector<std::optional<Owner>> owners = OwnersOf(clean.ops);
  // Every step of the run is walked: each location is met at least once.
  std::vector<int> locations;
  for (const auto& owner : owners) {
    if (owner) locations.push_back(owner->loc);
  }
  for (int loc : {0, 1, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 99, -1}) {
    EXPECT_NE(std::count(locations.begin(), locations.end(), loc), 0) << "location " << loc;
  }
  // So is every step of replacing files, the report files' set among them.
  for (const char* step :
       {"commit LIBRIX.CNF", "rename LIBRIX.CNF", "syncdir LIBRIX.CNF", "rename A.INX",
        "syncdir A.INX", "commit RIDEDIZU.TXT", "link RIDEDIZU.CUR", "link RIDEDIZU.TXT",
        "rename RIDEDIZU.DES", "rename RIDEDIZU.TXT", "rename RIDEDIZU.CUR", "syncdir RIDEDIZU.DES",
        "unlink RIDEDIZU.DES"}) {
    EXPECT_TRUE(std::any_of(clean.ops.begin(), clean.ops.end(), [&](const Operation& op) {
      return Describe(op) == step;
    })) << step;
  }

  int walked = 0;
  for (DosError error : {dos::kDeviceIo, dos::kDiskFull}) {
    for (int64_t n = 1; n <= count; ++n) {
      const Operation& op = clean.ops[static_cast<size_t>(n - 1)];
      SCOPED_TRACE("operation " + std::to_string(n) + " (" + Describe(op) + ") fails with " +
                   std::to_string(error));
      const std::optional<Owner>& owner = owners[static_cast<size_t>(n - 1)];
      ASSERT_TRUE(owner) << "no step is known to own " << Describe(op);

      WalkFlow f(FaultPlan{n, error});
      f.Run();
      ++walked;
      ASSERT_GE(f.ops.size(), static_cast<size_t>(n));
      EXPECT_EQ(Describe(f.ops[static_cast<size_t>(n - 1)]), Describe(op));
      EXPECT_FALSE(f.scriptEnded) << "the run did not end\n" << f.Row(25);
      EXPECT_EQ(f.status, owner->fatal ? 1 : 0);
      EXPECT_EQ(f.ctx.err.FatalError, owner->fatal);
      if (owner->loc >= 0) {
        EXPECT_TRUE(ShowedMessage(f, DosErrorReportText(owner->loc, error)))
            << "expected: " << DosErrorReportText(owner->loc, error);
      } else {
        EXPECT_FALSE(ShowedAnyReport(f)) << "a report for a harmless failure";
      }
      if (owner->fatal) {
        EXPECT_EQ(static_cast<int>(f.ctx.err.ProgramLoc), owner->loc);
        EXPECT_EQ(f.ctx.err.ErrorCode, error);
        EXPECT_TRUE(ExitReport(f.ctx).starts_with(op.file + ": " + DosErrorReason(error) +
                                                  " (program location " +
                                                  std::to_string(owner->loc) + ")"))
            << ExitReport(f.ctx);
      } else {
        EXPECT_EQ(ExitReport(f.ctx), "");
      }
      // Marks that did not reach the directory are kept, whole.
      const auto kept = KeptReports(f);
      if (owner->fatal && MarkedCount(f.ctx.marks) > 0) {
        ASSERT_TRUE(kept) << "the marks are lost";
        EXPECT_EQ(kept->at(2).size(), 64u * static_cast<size_t>(MarkedCount(f.ctx.marks)));
        EXPECT_TRUE(EndsWith(kept->at(0), "\f\r\n") && EndsWith(kept->at(1), "\f\r\n"));
        if (owner->loc == 5 || owner->loc == 99) {
          EXPECT_EQ(*kept, cleanFiles.reports);
        }
      } else {
        EXPECT_FALSE(kept) << "marks kept elsewhere after a run that saved them";
      }

      const Files files = FilesOf(f);
      EXPECT_TRUE(files.config == OldConfig() || files.config == cleanFiles.config)
          << "LIBRIX.CNF is torn";
      // The rates are saved first at the end, before the report files.
      if (owner->fatal && owner->loc != 99 && owner->loc != 5) {
        EXPECT_EQ(files.config, OldConfig()) << "a run that failed saved its rates";
      }
      EXPECT_TRUE(files.indexA == "(none)" || files.indexA == cleanFiles.indexA) << "A.INX is torn";
      EXPECT_EQ(files.indexB, EarlierIndex()) << "B.INX changed";
      ExpectReportsOldOrWhole(files, cleanFiles, !owner->fatal);
      if (owner->fatal) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(files.reports[k], OldReport(kReportFiles[k])) << "a failed run replaced them";
        }
      }
      const std::vector<std::string> temps = TemporaryFiles(f.dir.path());
      EXPECT_TRUE(temps.empty()) << temps.front();
    }
  }
  EXPECT_EQ(walked, 2 * count);
  RecordProperty("operations", static_cast<int>(count));
}

}  // namespace
}  // namespace librix
