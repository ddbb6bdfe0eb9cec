// The print options' wait for lp in whole runs, with fake lp scripts on
// PATH: an lp that never ends is given up with a warning and the run goes
// on; an exit signal during the wait ends the run as at any key wait; lp's
// complaint is shown on the message line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>

#include "platform/signals.h"
#include "run/messages.h"
#include "support/fake_lp.h"
#include "support/flow.h"

namespace librix {
namespace {

using test::FakeLp;
using test::Flow;
using test::ProcessExists;
using test::TempDir;

// A catalog of two entries searched line by line, both marked, then F9: the
// run waits at the print options, the report files written; then `keys`.
void MarkBothThenPrint(Flow& f, std::initializer_list<KeyCode> keys) {
  f.dir.Write("UTILS.CAT", test::TwoEntryCatalog());
  test::WriteTooLargeIndex(f.dir, "UTILS.CAT");
  f.term.Press({keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter});  // the catalog
  f.term.Press({keys::Enter, keys::F2, keys::Enter, keys::F2, keys::F9});  // View All, two marks
  f.term.Press(keys);
}

const std::initializer_list<KeyCode> kPrintHeaders = {keys::Down, keys::Enter};
const std::initializer_list<KeyCode> kPrintBoth = {keys::Down, keys::Down, keys::Down, keys::Enter};

// What lp does, and the warning the message line shows for it (the 54
// characters of the line): each file's job has its own.
TEST(PrintWaitTest, LpThatFailsOrNeverEndsIsAWarningAndTheRunGoesOn) {
  struct Case {
    const char* what;
    std::string script;
    std::string warning;
    std::optional<int64_t> waitMillis;  // the bound of 30 s when not given
  };
  const Case cases[] = {
      {"never ends", "echo $$ > pid\nexec sleep 600\n",
       "RIDEDIZU.TXT not printed: lp took over 1 s", 200},
      {"fails with a long message",
       "cat >/dev/null\necho 'lp: Error - no default destination "
       "available; set LPDEST or PRINTER' >&2\nexit 1\n",
       "RIDEDIZU.TXT not printed: lp: Error - no default desti", std::nullopt},
      {"fails with a terminal sequence",
       "cat >/dev/null\nprintf 'lp: \\033[2J\\033]2;x\\007\\n\\tgone' >&2\nexit 1\n",
       "RIDEDIZU.TXT not printed: lp: [2J ]2;x gone", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLp lp(c.script);
    Flow f;
    f.platform.printWaitOverride = c.waitMillis;
    f.term.RecordScreens(true);
    MarkBothThenPrint(f, kPrintBoth);
    f.term.Press({keys::Enter, keys::Enter});  // past both warnings
    f.Run();
    EXPECT_EQ(f.status, 0);  // the run ended as it does after printing
    const std::vector<Grid>& screens = f.term.ScreensAtKeys();
    ASSERT_GE(screens.size(), 2u);
    const Grid& first = screens[screens.size() - 2];
    const Grid& second = screens.back();
    EXPECT_EQ(first.RowBytes(25).substr(0, 54), MessageLine(c.warning));
    EXPECT_EQ(first.At(25, 1).attr, f.ctx.attr.AlertAttr);
    std::string des = c.warning;
    des.replace(des.find("TXT"), 3, "DES");
    EXPECT_EQ(second.RowBytes(25).substr(0, 54), MessageLine(des));
    EXPECT_EQ(lp.Calls(), "RIDEDIZU.TXT\nRIDEDIZU.DES\n");
    EXPECT_EQ(f.term.Beeps(), 2);
    if (lp.Pid() != 0) {
      EXPECT_FALSE(ProcessExists(lp.Pid()));
    }
    EXPECT_EQ(f.dir.Read("RIDEDIZU.CUR").size(), 2u * 64);
  }
}

// SIGINT, SIGTERM or SIGHUP while lp has the first of two jobs (lp sends it
// to the program, then never ends): the run ends at once with 128 + the
// signal, the second job is never started, lp is gone, and the report files
// and LIBRIX.CNF are there.
TEST(PrintWaitTest, AnExitSignalDuringTheWaitEndsTheRun) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    FakeLp lp("echo $$ > pid\nkill -" + std::to_string(sig) + " $PPID\nexec sleep 600\n");
    Flow f;
    MarkBothThenPrint(f, kPrintBoth);
    // The real handlers, in a process of their own.
    const std::string status = test::RunInChildProcess([&] {
      InstallExitSignalHandlers();
      f.Run();
      return std::to_string(f.status) + (f.scriptEnded ? " at a key" : "");
    });
    EXPECT_EQ(status, std::to_string(128 + sig));
    EXPECT_EQ(lp.Calls(), "RIDEDIZU.TXT\n");
    EXPECT_FALSE(ProcessExists(lp.Pid()));
    EXPECT_EQ(f.dir.Read("RIDEDIZU.CUR").size(), 2u * 64);
    EXPECT_NE(f.dir.Read("RIDEDIZU.TXT").find(" Total   2 "), std::string::npos);
    EXPECT_EQ(f.dir.Read("LIBRIX.CNF").size(), 120u);
  }
}

}  // namespace
}  // namespace librix
