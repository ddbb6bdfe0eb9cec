/*
 * Reads a file's opening lines in one pass, noting which capture's entry lines turn up, and stops
 * early only when a "[" line settles the matter.
 */
#include "catalog/layout_probe.h"

#include "catalog/capture_cursor.h"
#include "catalog/line_reader.h"

namespace librix {
namespace {

constexpr int kProbedLines = 51;
// Enough for the lines of any capture's first entries.
constexpr size_t kProbeBuffer = 64 * 1024;

}  // namespace

CatalogLayout ProbeLayout(Platform& platform, std::string_view fileName) {
  LineReader reader(platform, kProbeBuffer);
  bool capture1990 = false;
  bool library1984 = false;
  bool headerSeen = false;
  for (int k = 0; k < kProbedLines; ++k) {
    int16_t endFlag = 0;
    const std::string_view line = reader.ReadLine(fileName, endFlag);
    if (endFlag != 0) break;
    if (!headerSeen && line.starts_with('[')) {
      headerSeen = true;
      if (!capture1990 && !library1984 && line.find("Lib") != std::string_view::npos) {
        reader.Close();
        return CatalogLayout::kLong;
      }
    }
    capture1990 = capture1990 || IsCaptureEntryLine(line, ColumnsOf(CaptureLayout::k1990));
    library1984 = library1984 || IsCaptureEntryLine(line, ColumnsOf(CaptureLayout::k1984));
  }
  if (reader.IsOpen()) reader.Close();
  // Tested first, so 1990 wins even when a 1984 line came before it.
  if (capture1990) return CatalogLayout::k1990;
  if (library1984) return CatalogLayout::k1984;
  return CatalogLayout::kLong;
}

}  // namespace librix
