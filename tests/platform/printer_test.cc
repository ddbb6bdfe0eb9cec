// The lp job runner on its own: what it reports when lp misbehaves.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "support/flow.h"

namespace librix {
namespace {

TEST(PrinterTest, AnLpThatStopsReadingIsAFailureNotACrash) {
  test::TempDir bin;
  // Exits at once with status 0 without reading: a large job then meets a
  // closed pipe, which must neither end the test program nor count as printed.
  bin.Write("lp", "#!/bin/sh\nexit 0\n");
  ::chmod(bin.PathOf("lp").c_str(), 0755);
  std::optional<std::string> old;
  if (const char* p = std::getenv("PATH")) old = p;
  setenv("PATH", bin.path().c_str(), 1);
  const PrintOutcome outcome = SendPrintJob(std::string(4 << 20, 'x'), "JOB");
  if (old) {
    setenv("PATH", old->c_str(), 1);
  } else {
    unsetenv("PATH");
  }
  EXPECT_EQ(outcome, PrintOutcome::kFailed);
}

}  // namespace
}  // namespace librix
