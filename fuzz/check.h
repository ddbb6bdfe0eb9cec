// The one failure report of every fuzz target: a broken promise of the
// program aborts the run, which the fuzzer keeps as a crash.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace librix::fuzz {

// Aborts the run (a crash for the fuzzer) when `ok` is false.
void Require(bool ok, const char* what);

}  // namespace librix::fuzz

// Marks a target's own checking code: left out of the coverage that steers
// the fuzzer (its branches say nothing about librix's) and of the comparison
// hooks that would cost a direct target much of its time. The sanitizers
// still watch it. A lambda does not take the mark of the function it is in:
// a check's helpers are functions of their own.
#define LIBRIX_FUZZ_CHECKER __attribute__((no_sanitize("coverage")))

namespace librix::fuzz {

#if defined(__SSE2__)
// Whether the 16 bytes at `a` and at `b` are the same.
LIBRIX_FUZZ_CHECKER inline bool Same16(const char* a, const char* b) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
}
#endif

// Whether `n` bytes at `a` and at `b` are the same. A check's own loop, not
// memcmp: the fuzzer intercepts memcmp and files every call's bytes in its
// table of comparisons, which costs a direct target much of its time and
// guides nothing when the call is a check's. Sixteen bytes a compare where
// the processor has SSE2, the last sixteen overlapping the ones before.
LIBRIX_FUZZ_CHECKER inline bool SameBytes(const char* a, const char* b, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    for (; n - i > 16; i += 16) {
      if (!Same16(a + i, b + i)) return false;
    }
    return Same16(a + n - 16, b + n - 16);
  }
#endif
  for (; n - i >= 8; i += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    __builtin_memcpy(&x, a + i, 8);
    __builtin_memcpy(&y, b + i, 8);
    if (x != y) return false;
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace librix::fuzz
