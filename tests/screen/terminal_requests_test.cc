// Ctrl-Z and Ctrl-L through whole runs of the in-memory terminal: the
// terminal suspends or repaints, no screen sees the key, and the run goes on
// exactly as without it.
#include <gtest/gtest.h>

#include <string>

#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

using test::Flow;

// The keys of a walk over most screens: the instructions, Change Rates, a
// first visit with its index build, a keyword search with a mark, View All,
// the end with its print options and the report written.
const std::vector<KeyCode>& WalkKeys() {
  static const std::vector<KeyCode> keys = [] {
    std::vector<KeyCode> k = {keys::F1,    keys::Esc,   keys::Down, keys::Down, keys::Enter,
                              keys::Esc,   keys::Down,  keys::Down, keys::Down, keys::Down,
                              keys::Enter, keys::Enter, keys::Down, keys::Enter};
    for (char c : std::string("modem")) k.push_back(static_cast<KeyCode>(c));
    for (KeyCode key :
         {keys::Enter, keys::F2, keys::F3, keys::Enter, keys::Enter, keys::Down, keys::Down,
          keys::Down, keys::Down, keys::Enter, keys::Enter, keys::F9, keys::Enter}) {
      k.push_back(key);
    }
    return k;
  }();
  return keys;
}

void Walk(Flow& f, KeyCode before) {
  f.dir.Write("A.CAT", test::TwoEntryCatalog());
  f.term.RecordScreens(true);
  for (KeyCode key : WalkKeys()) {
    if (before != keys::None) f.term.Press(before);
    f.term.Press(key);
  }
  f.Run();
}

TEST(TerminalRequestFlowTest, SuspendOrRepaintAtEveryKeyWaitChangesNothing) {
  Flow plain;
  Walk(plain, keys::None);
  ASSERT_FALSE(plain.scriptEnded);
  const auto& screens = plain.term.ScreensAtKeys();
  ASSERT_EQ(screens.size(), WalkKeys().size());
  struct Case {
    const char* name;
    KeyCode key;
    int suspensions, repaints;
  };
  const int n = static_cast<int>(WalkKeys().size());
  for (const Case& c : {Case{"Ctrl-Z", 0x1A, n, 0}, Case{"Ctrl-L", 0x0C, 0, n}}) {
    SCOPED_TRACE(c.name);
    Flow f;
    Walk(f, c.key);
    ASSERT_FALSE(f.scriptEnded);
    EXPECT_EQ(f.term.Suspensions(), c.suspensions);
    EXPECT_EQ(f.term.Repaints(), c.repaints);
    // Each key wait is seen twice: at the request, and drawn again after it.
    const auto& seen = f.term.SeenAtKeys();
    ASSERT_EQ(f.term.ScreensAtKeys().size(), 2 * screens.size());
    for (size_t k = 0; k < screens.size(); ++k) {
      SCOPED_TRACE("key wait " + std::to_string(k) + "\n" + screens[k].Dump());
      EXPECT_EQ(f.term.ScreensAtKeys()[2 * k], screens[k]);
      EXPECT_EQ(f.term.ScreensAtKeys()[2 * k + 1], screens[k]);
      EXPECT_EQ(seen[2 * k + 1].lines, plain.term.SeenAtKeys()[k].lines);
      EXPECT_EQ(seen[2 * k + 1].title, "LIBRIX v 1.11");
    }
    EXPECT_EQ(f.status, plain.status);
    EXPECT_EQ(f.grid(), plain.grid());
    for (const char* name : {"RIDEDIZU.CUR", "RIDEDIZU.DES", "RIDEDIZU.TXT", "LIBRIX.CNF"}) {
      EXPECT_EQ(f.dir.Read(name), plain.dir.Read(name)) << name;
    }
    EXPECT_EQ(f.dir.Read("RIDEDIZU.CUR").size(), 64u) << "the mark is kept";
  }
}

// During a scan the suspend character and Ctrl-L are seen by its polls; the
// build goes on to the same end. Without a suspend character Ctrl-Z is a key
// like any other (here: the build is not stopped by it, and the next wait
// sees nothing of it).
TEST(TerminalRequestFlowTest, DuringAScan) {
  auto build = [](Flow& f, KeyCode busy, int suspendChar) {
    f.dir.Write("A.CAT", test::NumberedCatalog(3000));
    f.dir.SetTime("A.CAT", 1992, 3,
                  15);  // the index holds the catalog's date: the same in every run
    f.term.SetSuspendCharacter(suspendChar);
    f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});
    if (busy != keys::None) f.term.PressWhileBusy(busy);
    f.Run();
  };
  Flow plain;
  build(plain, keys::None, 0x1A);
  ASSERT_TRUE(plain.scriptEnded);
  struct Case {
    KeyCode key;
    int suspendChar;
    int suspensions, repaints;
  };
  for (const Case& c : {Case{0x1A, 0x1A, 1, 0}, Case{0x0C, 0x1A, 0, 1}, Case{0x1C, 0x1C, 1, 0},
                        Case{0x1A, kNoSuspendCharacter, 0, 0}}) {
    SCOPED_TRACE(c.key);
    Flow f;
    build(f, c.key, c.suspendChar);
    ASSERT_TRUE(f.scriptEnded);
    EXPECT_EQ(f.term.KeysLeft(), 0u) << "nothing of the key is left for a later wait";
    EXPECT_EQ(f.term.Suspensions(), c.suspensions);
    EXPECT_EQ(f.term.Repaints(), c.repaints);
    EXPECT_EQ(f.grid(), plain.grid()) << f.grid().Dump();
    EXPECT_EQ(f.term.ShownLines(), plain.term.ShownLines());
    EXPECT_EQ(f.dir.Read("A.INX"), plain.dir.Read("A.INX"));
  }
}

}  // namespace
}  // namespace librix
