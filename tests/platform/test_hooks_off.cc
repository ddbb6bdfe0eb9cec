// The test hooks as a Release build compiles them: this file is a test
// program of its own (librix_hooks_off_tests), beside test_hooks.cc compiled
// without LIBRIX_TEST_HOOKS.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/test_hooks.h"

namespace librix {
namespace {

TEST(TestHooksOffTest, TheEnvironmentCannotStopTheProgram) {
  ::setenv("LIBRIX_TEST_PAUSE_BEFORE", "open A.CAT", 1);
  EXPECT_FALSE(TestHooksBuiltIn());
  EXPECT_EQ(TestPauseFromEnvironment(), "");
  ::unsetenv("LIBRIX_TEST_PAUSE_BEFORE");
}

}  // namespace
}  // namespace librix
