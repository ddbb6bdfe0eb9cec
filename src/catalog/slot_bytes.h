// Copies into a slot and blanks of a slot in fixed pieces of 16, 8 and 4
// bytes, the last piece overlapping the one before: a slot's texts are
// shorter than 80 bytes, for which a call of the library's copy or fill
// costs more than the pieces, and a sanitizer checks each piece as one
// access rather than a call's range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "catalog/cpu_features.h"

namespace librix::slot_bytes {

// 16 bytes from `from` to `to`.
inline void Copy16(char* to, const char* from) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
  std::memcpy(to, from, 16);
#endif
}

// n bytes from `from` to `to` (which do not overlap).
inline void Copy(char* to, const char* from, size_t n) {
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) Copy16(to + i, from + i);
    Copy16(to + n - 16, from + n - 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// n blanks from `to` on.
inline void Blank(char* to, size_t n) {
  if (n >= 16) {
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' ');
    for (size_t i = 0; i + 16 < n; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), blanks);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), blanks);
#else
    std::memset(to, ' ', n);
#endif
  } else if (n >= 8) {
    constexpr uint64_t kBlanks = 0x2020202020202020u;
    std::memcpy(to, &kBlanks, 8);
    std::memcpy(to + n - 8, &kBlanks, 8);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = ' ';
  }
}

// `to` made `from`: in place when it has that length already (a slot, a
// date, a library text), by assign otherwise.
inline void Assign(std::string& to, std::string_view from) {
  if (to.size() == from.size()) {
    Copy(to.data(), from.data(), from.size());
  } else {
    to.assign(from);
  }
}

}  // namespace librix::slot_bytes
