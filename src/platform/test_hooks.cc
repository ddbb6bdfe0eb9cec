/*
 * Picks at compile time whether the environment can name a pause point; without the hooks the
 * answer is constantly empty.
 */
#include "platform/test_hooks.h"

#include <cstdlib>

namespace librix {

#if defined(LIBRIX_TEST_HOOKS)

bool TestHooksBuiltIn() { return true; }

std::string TestPauseFromEnvironment() {
  const char* pause = std::getenv("LIBRIX_TEST_PAUSE_BEFORE");
  return pause != nullptr ? pause : "";
}

#else

bool TestHooksBuiltIn() { return false; }

std::string TestPauseFromEnvironment() { return {}; }

#endif

}  // namespace librix
