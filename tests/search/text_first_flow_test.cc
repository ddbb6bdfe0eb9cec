// Whole runs with the text-first passes against the same runs reading every
// line: over the fuzz corpus, the samples, generated catalogs and random
// files with every kind of line end, a sequential search of each text field
// and an index build (within and beyond the entry limit) must show the same
// screen at every key wait and leave the same files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "screen/keys.h"
#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::Flow;

constexpr const char* kCatalog = "T.CAT";

// Free memory that gives this EntryLimit.
int64_t MemoryFor(int entryLimit) { return 8400 + 108 * int64_t{entryLimit}; }

struct RunRecord {
  std::vector<Grid> screens;  // at every key wait
  Grid last;
  int status = -1;
  bool scriptEnded = false;
  std::string index;  // the index file written, if any
};

// One run over `bytes` as T.CAT, with `script` typed from the main menu on.
RunRecord RunOnce(const std::string& bytes, bool textFirst, bool sequential, int entryLimit,
                  const std::function<void(MemoryTerminal&)>& script) {
  Flow f;
  f.options.textFirst = textFirst;
  f.dir.Write(kCatalog, bytes);
  f.dir.SetTime(kCatalog, 1992, 3, 15);
  if (sequential) test::WriteTooLargeIndex(f.dir, kCatalog);
  if (entryLimit >= 0) f.platform.memoryOverride = MemoryFor(entryLimit);
  f.term.RecordScreens(true);
  script(f.term);
  f.Run();
  RunRecord r;
  r.screens = f.term.ScreensAtKeys();
  r.last = f.grid();
  r.status = f.status;
  r.scriptEnded = f.scriptEnded;
  if (f.dir.Exists("T.INX")) r.index = f.dir.Read("T.INX");
  return r;
}

void ExpectSameRuns(const std::string& bytes, bool sequential, int entryLimit,
                    const std::function<void(MemoryTerminal&)>& script, const std::string& what) {
  const RunRecord want = RunOnce(bytes, false, sequential, entryLimit, script);
  const RunRecord got = RunOnce(bytes, true, sequential, entryLimit, script);
  ASSERT_EQ(got.screens.size(), want.screens.size()) << what;
  for (size_t k = 0; k < want.screens.size(); ++k) {
    if (got.screens[k] == want.screens[k]) continue;
    for (int row = 1; row <= kScreenRows; ++row) {
      EXPECT_EQ(test::Trimmed(got.screens[k], row), test::Trimmed(want.screens[k], row))
          << what << ": screen " << k << ", row " << row;
    }
    return;
  }
  EXPECT_TRUE(got.last == want.last) << what << ": the screen the run ended on";
  EXPECT_EQ(got.status, want.status) << what;
  EXPECT_EQ(got.scriptEnded, want.scriptEnded) << what;
  EXPECT_TRUE(got.index == want.index) << what << ": the index file";
}

// The catalog from the main menu, then a search of `field` (the place in
// the search options menu) for `text`, then keys at the entries shown: next
// match, next entry untested, mark, and so on.
std::function<void(MemoryTerminal&)> SearchScript(int field, std::string text) {
  return [field, text](MemoryTerminal& t) {
    t.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
    for (int k = 1; k < field; ++k) t.Press(keys::Down);
    t.Press(keys::Enter);
    t.Type(text);
    t.Press(keys::Enter);
    for (const KeyCode key : {keys::F3, keys::F3, keys::Enter, keys::F3, keys::F2, keys::F3,
                              keys::Enter, keys::Enter, keys::F3, keys::F3, keys::F3, keys::F3}) {
      t.Press(key);
    }
  };
}

std::vector<std::pair<std::string, std::string>> Catalogs() {
  std::vector<std::pair<std::string, std::string>> files = test::CorpusAndSamples();
  files.emplace_back("generated, CR LF", test::Generated(400, 31, false, 30));
  files.emplace_back("generated, LF", test::Generated(400, 37, true, 30));
  for (unsigned seed = 1; seed <= 6; ++seed) {
    files.emplace_back("random " + std::to_string(seed), test::MixedCatalog(seed, 300));
  }
  return files;
}

TEST(TextFirstFlowTest, SequentialSearchesShowTheSameScreens) {
  const struct {
    int field;  // 2 Keyword, 3 File Name, 4 User ID, 5 Library
    const char* text;
  } searches[] = {{2, "XYLOGRAPH"}, {2, "MODEM"}, {2, "ZZZQQ"}, {3, "ZIP"},
                  {4, "[7000"},     {4, "AVG"},   {5, "1"}};
  for (const auto& [name, bytes] : Catalogs()) {
    for (const auto& s : searches) {
      ExpectSameRuns(bytes, true, -1, SearchScript(s.field, s.text),
                     name + ", field " + std::to_string(s.field) + " " + s.text);
    }
  }
}

TEST(TextFirstFlowTest, IndexBuildsShowTheSameScreensAndWriteTheSameFile) {
  // A visit without an index builds one: within the entry limit the file is
  // written, beyond it the entries are only counted.
  auto visit = [](MemoryTerminal& t) {
    t.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter});
    t.Press({keys::Down, keys::Enter});
    t.Type("MODEM");
    t.Press({keys::Enter, keys::F3, keys::F3});
  };
  for (const auto& [name, bytes] : Catalogs()) {
    for (const int limit : {3, 700}) {
      ExpectSameRuns(bytes, false, limit, visit, name + ", entry limit " + std::to_string(limit));
    }
  }
}

}  // namespace
}  // namespace librix
