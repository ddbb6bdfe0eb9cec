// The test hooks in the build the suite runs in (Debug, scripts/test.sh);
// librix_hooks_off_tests holds the same code compiled without them, and
// TestHooksConfigurationTest which builds get them.
#include "platform/test_hooks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/platform.h"
#include "support/flow.h"

namespace librix {
namespace {

TEST(TestHooksTest, TheTestBuildTakesThePauseFromTheEnvironment) {
  if (!TestHooksBuiltIn()) GTEST_SKIP() << "built without LIBRIX_TEST_HOOKS";
  test::TempDir dir;
  ::setenv("LIBRIX_TEST_PAUSE_BEFORE", "open A.CAT", 1);
  Platform paused(dir.path());
  paused.UseEnvironment();
  ::unsetenv("LIBRIX_TEST_PAUSE_BEFORE");
  EXPECT_EQ(paused.pauseBefore, "open A.CAT");
  Platform unpaused(dir.path());
  unpaused.UseEnvironment();
  EXPECT_EQ(unpaused.pauseBefore, "");
}

}  // namespace
}  // namespace librix
