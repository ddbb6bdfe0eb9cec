// Whether a "*.CAT" file is a catalog at all. The tests run inside every pass
// (the line cursor's steps): no header line among the first 51 lines, a first
// header line without "Lib" (in exactly that case), or the end of the file
// before any header line. Once one of them fails, the pass reads no further.
#pragma once

#include <cstdint>
#include <string_view>

namespace librix {

// How a pass judged the file.
enum class FormatVerdict {
  kCatalog,
  kEmpty,                  // no line at all (or the file could not be read)
  kNoHeaderLine,           // it ended before any header line
  kNoHeaderInFirstLines,   // no header line among the first 51 lines
  kFirstHeaderWithoutLib,  // its first header line has no "Lib"
};

// The verdict on a file that failed a test, from the line the pass ended on
// and the lines it had delivered.
FormatVerdict JudgeFormat(std::string_view lastLine, int64_t lines);

}  // namespace librix
