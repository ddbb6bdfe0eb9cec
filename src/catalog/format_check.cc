/*
 * Picks the reason a pass gave up, testing for a header first, since that line may be the 51st.
 */
#include "catalog/format_check.h"

namespace librix {

FormatVerdict JudgeFormat(std::string_view lastLine, int64_t lines) {
  if (!lastLine.empty() && lastLine[0] == '[') return FormatVerdict::kFirstHeaderWithoutLib;
  if (lines > 50) return FormatVerdict::kNoHeaderInFirstLines;
  if (lines == 0) return FormatVerdict::kEmpty;
  return FormatVerdict::kNoHeaderLine;
}

}  // namespace librix
