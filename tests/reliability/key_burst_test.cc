// Bursts of 10,000 random keys, control bytes and escape sequences, starting
// on each screen of the program: no crash, no hang (each run ends or waits for
// a key the script lacks), and the screen stays the program's own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/flow.h"

namespace librix {
namespace {

using test::Flow;

const std::string kCatalog = test::TwoEntryCatalog();

const std::vector<KeyCode> kSpecialKeys = {keys::Enter,
                                           keys::Esc,
                                           keys::Up,
                                           keys::Down,
                                           keys::Left,
                                           keys::Right,
                                           keys::Home,
                                           keys::End,
                                           keys::PgUp,
                                           keys::PgDn,
                                           keys::F1,
                                           keys::F2,
                                           keys::F3,
                                           keys::F4,
                                           keys::F5,
                                           keys::F6,
                                           keys::F7,
                                           keys::F8,
                                           keys::F9,
                                           keys::F10,
                                           keys::Ins,
                                           keys::Del,
                                           keys::Backspace,
                                           keys::Tab,
                                           AltLetter('X'),
                                           AltLetter('M'),
                                           -1,
                                           -200,
                                           32767,
                                           -32768,
                                           255,
                                           0x7F};

// The keys of a burst: special keys, any byte as a typed character, and
// escape sequences arriving as their separate bytes.
std::vector<KeyCode> Burst(unsigned seed, size_t count) {
  std::mt19937 random(seed);
  std::vector<KeyCode> burst;
  static const std::vector<KeyCode> kArrows = {keys::Up, keys::Down, keys::Left, keys::Right};
  while (burst.size() < count) {
    const unsigned kind = random() % 20;
    if (kind < 8) {
      // Mostly moving: most keys end a menu, and on the main menu's Exit
      // they end the run.
      burst.push_back(kArrows[random() % kArrows.size()]);
    } else if (kind < 12) {
      const KeyCode key = kSpecialKeys[random() % kSpecialKeys.size()];
      // The keys that leave a screen come rarely, so that a burst stays
      // long enough on each screen it reaches.
      const bool leaves = key == keys::Esc || key == keys::F8 || key == keys::F9;
      if (!leaves || random() % 8 == 0) burst.push_back(key);
    } else if (kind < 19) {
      burst.push_back(static_cast<KeyCode>(1 + random() % 255));
    } else {
      for (const char* seq : {"\x1b[A", "\x1b[1;5D", "\x1bOP", "\x1b[200~", "\x1b]0;x\x07"}) {
        if (random() % 5 == 0) {
          for (const char* p = seq; *p != 0; ++p) burst.push_back(static_cast<uint8_t>(*p));
        }
      }
    }
  }
  burst.resize(count);
  return burst;
}

struct Start {
  const char* screen;
  std::vector<KeyCode> keys;  // from the main menu to the screen
};

// C.CAT is searched line by line, I.CAT through the index its first visit builds.
const std::vector<Start> kStarts = {
    {"main menu", {}},
    {"Change Rates", {keys::Down, keys::Down, keys::Enter}},
    {"Change Rates, editing", {keys::Down, keys::Down, keys::Enter, keys::Right, keys::Enter}},
    {"Instructions", {keys::Down, keys::Enter}},
    {"SEARCH OPTIONS", {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter}},
    {"search prompt",
     {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Down, keys::Enter}},
    {"sequential entry",
     {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter}},
    {"indexed entry",
     {keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter,
      keys::Enter}},
    {"print options",
     {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Enter, keys::F2,
      keys::F9}},
};

class KeyBurstTest : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    ::setenv("PATH", "/nonexistent-librix-test", 1);  // no lp: printing only warns
  }
  void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

 private:
  std::string savedPath_;
};

TEST_P(KeyBurstTest, TenThousandKeys) {
  constexpr size_t kBurstKeys = 10000;
  const Start& start = kStarts[GetParam()];
  const std::vector<KeyCode> burst = Burst(1992 + static_cast<unsigned>(GetParam()), kBurstKeys);
  size_t used = 0;
  int runs = 0;
  // A burst that ends the run goes on in a new one from the same screen,
  // until every key of it was pressed, or 1,000 runs were made (where nearly
  // every key ends the run: the main menu's Exit, the print options).
  constexpr int kMaxRuns = 1000;
  while (used < burst.size() && runs < kMaxRuns) {
    Flow f;
    f.dir.Write("C.CAT", kCatalog);
    test::WriteTooLargeIndex(f.dir, "C.CAT");
    f.dir.Write("I.CAT", kCatalog);
    f.dir.Write("LIBRIX.HLP", kCatalog + kCatalog + kCatalog);
    for (KeyCode k : start.keys) f.term.Press(k);
    for (size_t i = used; i < burst.size(); ++i) f.term.Press(burst[i]);
    const size_t pressed = f.term.KeysLeft();
    f.Run();
    ++runs;
    const size_t consumed = pressed - f.term.KeysLeft();
    ASSERT_GT(consumed, start.keys.size()) << "the run read no key of the burst";
    used += consumed - start.keys.size();
    EXPECT_TRUE(f.scriptEnded || f.status == 0);
    EXPECT_NE(f.Row(1).find("LIBRIX v 1.11"), std::string::npos) << "row 1: " << f.Row(1);
    if (!f.scriptEnded && !f.ctx.err.FatalError) {
      EXPECT_EQ(f.dir.Read("LIBRIX.CNF").size(), 120u);
    }
    EXPECT_EQ(f.dir.Read("C.CAT"), kCatalog);
    if (HasFailure()) return;
  }
  RecordProperty("runs", runs);
  RecordProperty("keys", static_cast<int>(used));
}

std::string ScreenName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name;
  for (const char* p = kStarts[info.param].screen; *p != 0; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, KeyBurstTest, ::testing::Range<size_t>(0, kStarts.size()),
                         ScreenName);

}  // namespace
}  // namespace librix
