// The lines of a catalog as the line reader delivers them, cut by the
// fuzz targets' own model of its rules: the file's bytes, never the reader's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace librix::fuzz {

// A line as the pass delivers it: its bytes in the file, and whether it is
// shorter than 3 characters and so followed by 4 blanks.
struct Line {
  LIBRIX_FUZZ_CHECKER Line(std::string_view lineBytes, int64_t lineCounted)
      : bytes(lineBytes), counted(lineCounted) {}
  std::string_view bytes;
  int64_t counted;  // what it counts in the byte position
  LIBRIX_FUZZ_CHECKER bool padded() const { return bytes.size() < 3; }
  LIBRIX_FUZZ_CHECKER size_t size() const { return bytes.size() + (padded() ? 4 : 0); }
  LIBRIX_FUZZ_CHECKER char first() const { return bytes.empty() ? ' ' : bytes[0]; }
  std::string Text() const { return std::string(bytes) + (padded() ? "    " : ""); }
};

// The first CR or LF of `file` at or after `from` (file.size() for none),
// sixteen bytes a compare where the processor has SSE2.
LIBRIX_FUZZ_CHECKER inline size_t NextLineEnd(std::string_view file, size_t from) {
  const char* p = file.data();
  size_t at = from;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; file.size() - at >= 16; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const int ends =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    if (ends != 0) return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(ends)));
  }
#endif
  while (at < file.size() && p[at] != '\r' && p[at] != '\n') ++at;
  return at;
}

// Appends a line made in place (a copy of a whole one, or a zeroed one, is
// a memcpy or memset, which the sanitizer turns into a call).
LIBRIX_FUZZ_CHECKER inline void AddLine(std::vector<Line>& lines, std::string_view bytes,
                                        int64_t counted) {
  lines.emplace_back(bytes, counted);
}

// The catalog's lines as a line reader with a buffer of `capacity` bytes
// delivers them: ends at CR LF, LF or CR alone; a line of `capacity` bytes or
// more without its end in them comes in pieces of that many; the bytes after
// the last line end are the final line, cut at its first ^Z; an empty file
// has no line.
LIBRIX_FUZZ_CHECKER inline void SplitLines(std::string_view file, size_t capacity,
                                           std::vector<Line>& lines) {
  lines.clear();
  if (file.empty()) return;
  size_t pos = 0;
  size_t next = NextLineEnd(file, 0);  // the first line end at or after pos
  for (;;) {
    if (next < pos) next = NextLineEnd(file, pos);
    size_t e = next;
    if (e == file.size()) e = std::string_view::npos;
    const size_t length = (e == std::string_view::npos ? file.size() : e) - pos;
    if (length >= capacity) {
      AddLine(lines, std::string_view(file.data() + pos, capacity), static_cast<int64_t>(capacity));
      pos += capacity;
      continue;
    }
    if (e == std::string_view::npos) {
      const std::string_view last = file.substr(pos);
      const std::string_view cut = last.substr(0, last.find('\x1A'));
      AddLine(lines, cut, static_cast<int64_t>(cut.size()) + 2);
      return;
    }
    const size_t endBytes = file[e] == '\r' && e + 1 < file.size() && file[e + 1] == '\n' ? 2 : 1;
    AddLine(lines, std::string_view(file.data() + pos, length),
            static_cast<int64_t>(length + endBytes));
    pos = e + endBytes;
  }
}

}  // namespace librix::fuzz
