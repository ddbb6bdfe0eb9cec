// The test suite's hooks into the real binary, compiled in only with the
// CMake option LIBRIX_TEST_HOOKS (on in Debug builds and scripts/test.sh;
// off in Release, the package and scripts/try.sh): a shipped program never
// stops itself because of its environment.
#pragma once

#include <string>

namespace librix {

// Whether this build honours the hooks.
bool TestHooksBuiltIn();

// The operation that LIBRIX_TEST_PAUSE_BEFORE names ("rename RIDEDIZU.TXT"),
// before which the program stops itself; empty when it is not set or the
// hooks are not built in.
std::string TestPauseFromEnvironment();

}  // namespace librix
