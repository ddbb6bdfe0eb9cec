// The one failure report of every fuzz target: a broken promise of the
// program aborts the run, which the fuzzer keeps as a crash.
#pragma once

namespace librix::fuzz {

// Aborts the run (a crash for the fuzzer) when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace librix::fuzz
