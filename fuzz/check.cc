/*
 * Names the failed check on stderr first, because abort runs no exit handlers.
 */
#include "check.h"

#include <cstdio>
#include <cstdlib>

namespace librix::fuzz {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "librix fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace librix::fuzz
