// Random keys and escape sequences typed into the real binary in a real
// terminal: the curses backend must take any byte stream without a crash, a
// hang or a garbled screen.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/flow.h"
#include "support/tmux_session.h"

namespace librix {
namespace {

using test::TempDir;
using test::TmuxSession;

std::string SmallCatalog() {
  std::string out = "Library catalog\r\n\r\n";
  for (int i = 1; i <= 5; ++i) {
    out += "[7000" + std::to_string(i) + ",1001]    Lib:  " + std::to_string(i) + "\r\n";
    out +=
        "F" + std::to_string(i) + ".ZIP/Bin         Bytes: 133248, Count: 3909, 26-Oct-91\r\n\r\n";
    out += "  Title   : File \x1b[2J number " + std::to_string(i) + "\r\n";
    out += "  Keywords: MODEM ZIP\r\n\r\n  Text.\r\n\r\n";
  }
  return out;
}

// A burst of printable bytes, controls and escape sequences, whole and cut
// short; no Ctrl-C, which ends the run by design.
std::string Burst(std::mt19937& rng, int pieces) {
  static const std::vector<std::string> kSequences = {"\x1b[A",       "\x1b[B",
                                                      "\x1b[C",       "\x1b[D",
                                                      "\x1bOP",       "\x1bOQ",
                                                      "\x1bOR",       "\x1b[15~",
                                                      "\x1b[1~",      "\x1b[4~",
                                                      "\x1b[1;5C",    "\x1b[",
                                                      "\x1b",         "\x1b[200~x\x1b[201~",
                                                      "\x1b[M !!",    "\x1b[<0;5;5M",
                                                      "\r",           "\x7f",
                                                      "\t",           "\x08",
                                                      "\x1bx",        "\xc3\xa9",
                                                      "\xe2\x82\xac", "\x1b[99;99R",
                                                      "\x1bO"};
  std::string out;
  for (int i = 0; i < pieces; ++i) {
    if (rng() % 3 == 0) {
      out += kSequences[rng() % kSequences.size()];
    } else {
      out += static_cast<char>(' ' + rng() % 95);
    }
  }
  return out;
}

TEST(BurstTest, RandomBytesIntoTheRealTerminalNeverCrashOrGarble) {
  if (!test::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::mt19937 rng(20261222);
  int endedNormally = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir work;
    work.Write("A.CAT", SmallCatalog());
    TmuxSession s(work);
    test::MirroredRun run(s, work);
    ASSERT_TRUE(run.Start()) << s.ScreenText();
    // Into the catalog first, so that the burst reaches the deeper screens:
    // the index build, then SEARCH OPTIONS.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(run.Press("Down", keys::Down)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    ASSERT_TRUE(run.Press("Enter", keys::Enter)) << s.ScreenText();
    // Bursts of different lengths: the short ones mostly leave the program
    // running, the long ones mostly end it.
    const bool longBurst = round >= 8;
    const int chunks = longBurst ? 10 : 1 + round % 4;
    for (int chunk = 0; chunk < chunks; ++chunk) {
      s.SendText(Burst(rng, longBurst ? 60 : 5 + 50 * (round % 4)));
    }
    const int pid = s.ProgramPid();
    ASSERT_GT(pid, 0);
    // Settled: the program has ended, or its screen stays the same while
    // it waits for the next key.
    bool running = false;
    ASSERT_TRUE(s.WaitUntil([&] {
      if (::kill(pid, 0) != 0) return true;
      const std::string before = s.ScreenText();
      if (before.find("LIBRIX v 1.11") == std::string::npos) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      running = ::kill(pid, 0) == 0 && s.ScreenText() == before;
      return running;
    })) << s.ScreenText();
    if (running) {
      const std::vector<std::string> lines = s.Screen();
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines[0].find("LIBRIX v 1.11"), std::string::npos) << s.ScreenText();
      EXPECT_EQ(s.StandardError(), "");
      continue;
    }
    // It ended: the way a user ends it, with the rates saved.
    EXPECT_EQ(s.WaitForExit(), 0) << s.ScreenText() << s.StandardError();
    EXPECT_EQ(work.Read("LIBRIX.CNF").size(), 120u);
    ++endedNormally;
  }
  RecordProperty("ended_normally", endedNormally);
}

}  // namespace
}  // namespace librix
