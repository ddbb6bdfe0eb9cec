// The one failure report of every fuzz target: a broken promise of the
// program aborts the run, which the fuzzer keeps as a crash.
#pragma once

namespace librix::fuzz {

// Aborts the run (a crash for the fuzzer) when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace librix::fuzz

// Marks a target's own checking code: left out of the coverage that steers
// the fuzzer (its branches say nothing about librix's) and of the comparison
// hooks that would cost a direct target much of its time. The sanitizers
// still watch it.
#define LIBRIX_FUZZ_CHECKER __attribute__((no_sanitize("coverage")))
