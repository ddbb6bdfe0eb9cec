// Counting the lines of bytes held without cutting them: what a pass that
// looks at the raw bytes first passes over is counted 64 bytes a mask.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/cpu_features.h"

namespace librix {

// The lines and header lines of a stretch of whole lines: it starts at a
// line start (its first byte is no LF of a CR LF begun before it) and ends
// right before a byte that starts a line, and no line in it is as long as
// the reader's buffer. What the line reader delivers of it, counted.
struct WholeLines {
  int64_t lines = 0;
  int64_t headers = 0;
};

// `width`: how many bytes a compare takes (narrower where the processor
// has no such compare).
WholeLines CountWholeLines(std::string_view bytes, CompareWidth width = CompareWidth::kBest);

}  // namespace librix
