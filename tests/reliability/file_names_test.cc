// Names at the edge of what a file system allows, and the temporary files
// of writes: a catalog whose name takes all 255 bytes still gets its index,
// and a replacement of the report files that a kill cut short is undone by
// the next start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

std::vector<std::string> DotFiles(const test::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

TEST(LongNameTest, CatalogNamesUpTo255BytesGetTheirIndex) {
  for (const size_t length : {248u, 251u, 255u}) {
    SCOPED_TRACE(length);
    Flow f;
    const std::string base(length - 4, 'L');
    f.dir.Write(base + ".CAT", test::TwoEntryCatalog());
    f.dir.SetTime(base + ".CAT", 1992, 3, 15);
    f.term.RecordScreens(true);
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});  // the build
    f.term.Press({keys::Enter, keys::Down, keys::Enter});                         // Keyword
    f.term.Type("zmodem\r");
    for (int i = 0; i < 6; ++i) f.term.Press(keys::Esc);
    f.Run();
    EXPECT_FALSE(f.scriptEnded);
    EXPECT_FALSE(test::ShowedAnyReport(f)) << f.ctx.err.ProgramLoc << " " << f.ctx.err.ErrorCode;
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.dir.Read(base + ".INX").size(), 3u * 108);
    EXPECT_TRUE(DotFiles(f.dir).empty());
  }
}

TEST(TemporaryFileTest, TheirNamesAreShortWhateverTheTarget) {
  Flow f;
  const std::string base(251, 'L');
  f.dir.Write(base + ".CAT", test::TwoEntryCatalog());
  std::vector<std::string> seen;
  f.platform.operationObserver = [&](std::string_view what, std::string_view) {
    if (what == "write") {
      for (const std::string& name : DotFiles(f.dir)) seen.push_back(name);
    }
  };
  f.term.Press(
      {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter, keys::F9});
  f.Run();
  ASSERT_FALSE(seen.empty());
  for (const std::string& name : seen) {
    EXPECT_EQ(name.size(), 14u) << name;
    EXPECT_TRUE(name.starts_with(".librix-")) << name;
  }
}

// A run killed while it replaced the three report files: the child process
// ends at once, with no clean-up, just before the given step (or at the
// print options that follow the replacement, for an empty step).
void KillDuringTheReplacement(const test::TempDir& dir, const std::string& step) {
  test::RunInChildProcess([&] {
    Flow f;
    std::filesystem::remove(f.dir.path());  // the run is in `dir`
    f.platform = Platform(dir.path());
    f.platform.memoryOverride = 600000;
    f.platform.diskOverride = int64_t{1} << 30;
    f.platform.operationObserver = [&](std::string_view what, std::string_view file) {
      if (std::string(what) + " " + std::string(file) == step) ::_exit(0);
    };
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
    f.term.Press({keys::Enter, keys::F2, keys::Enter, keys::F2, keys::F9});
    f.Run();
    ::_exit(0);
    return std::string();
  });
}

TEST(TemporaryFileTest, AReplacementCutShortIsUndoneAtTheNextStart) {
  // Killed once the undo record exists (between the renames, or before the
  // record is removed), the next start-up puts the earlier files back;
  // killed before it, the earlier files never changed; killed after, the new
  // ones stay. Either way every temporary file goes.
  struct Case {
    const char* step;
    bool earlier;  // the earlier files are back
  };
  const Case cases[] = {
      {"link RIDEDIZU.CUR", true},
      {"write RIDEDIZU.DES", true},
      {"syncdir RIDEDIZU.DES", true},
      {"rename RIDEDIZU.TXT", true},
      {"rename RIDEDIZU.CUR", true},
      {"unlink RIDEDIZU.DES", true},
      {"", false},
  };
  for (const bool hadTxt : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.step) + (hadTxt ? "" : ", no earlier RIDEDIZU.TXT"));
      test::TempDir dir;
      dir.Write("A.CAT", test::TwoEntryCatalog());
      test::WriteTooLargeIndex(dir, "A.CAT");
      auto had = [&](std::string_view name) { return hadTxt || name != "RIDEDIZU.TXT"; };
      for (const char* name : {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"}) {
        if (had(name)) dir.Write(name, std::string("earlier ") + name);
      }
      KillDuringTheReplacement(dir, c.step);
      Flow next;
      next.platform = Platform(dir.path());
      next.platform.memoryOverride = 600000;
      next.term.Press(keys::F9);
      next.Run();
      for (const char* name : {"RIDEDIZU.DES", "RIDEDIZU.TXT", "RIDEDIZU.CUR"}) {
        if (!c.earlier) {
          const std::string bytes = dir.Read(name);
          EXPECT_TRUE(name == std::string("RIDEDIZU.CUR") ? bytes.size() == 2 * 64
                                                          : bytes.ends_with("\f\r\n"))
              << name << " is not the new one";
        } else if (had(name)) {
          EXPECT_EQ(dir.Read(name), std::string("earlier ") + name);
        } else {
          EXPECT_FALSE(dir.Exists(name)) << name;
        }
      }
      EXPECT_EQ(DotFiles(dir), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace librix
