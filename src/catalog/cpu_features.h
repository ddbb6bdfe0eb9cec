// What the processor compares at once, asked once at run time. The 32- and
// 64-byte paths are compiled with target attributes, on x86-64 only
// (LIBRIX_X86_WIDE); elsewhere every scan takes its 16-byte (SSE2) or byte
// path. Every byte scan of the engine asks here, never the processor itself.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LIBRIX_X86_WIDE 1
#endif

namespace librix {

namespace cpu {

// Whether this processor has the 64-byte compares with byte masks.
inline bool HaveAvx512() {
#if defined(LIBRIX_X86_WIDE)
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
  return false;
#endif
}

// Whether this processor has the 32-byte compares (and BMI for the bit loops).
inline bool HaveAvx2() {
#if defined(LIBRIX_X86_WIDE)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#else
  return false;
#endif
}

}  // namespace cpu

// How many bytes a compare takes: 64 (AVX-512), 32 (AVX2), 16 (SSE2, or one
// by one without it); kBest: the widest the processor has.
enum class CompareWidth { kBest, k16, k32, k64 };

// `width`, or the widest the processor has where it has no such compare.
inline CompareWidth Available(CompareWidth width) {
  static const CompareWidth widest = cpu::HaveAvx512() ? CompareWidth::k64
                                     : cpu::HaveAvx2() ? CompareWidth::k32
                                                       : CompareWidth::k16;
  return width == CompareWidth::kBest || width > widest ? widest : width;
}

}  // namespace librix
