/*
 * Lays out the marked-items files: paged report lines, 64-byte records and the columns of the
 * header list. The page functions send their lines through the one writer in MarksState, while
 * each PagedFile keeps its own page number and line count. WriteReportLine does not break pages
 * itself, so callers run BreakIfFull before a line that may start a new page. The text functions
 * return fixed widths, which keeps items, totals and column titles aligned.
 */
#include "marks/report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "catalog/numbers.h"
#include "run/fixed_text.h"

namespace librix {
namespace {

std::string TwoDigits(int n) {
  std::string text = std::to_string(n);
  if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

// Low byte first whatever the host's byte order: 300 in 2 bytes becomes 2C 01.
void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// --- Paged output ----------------------------------------------------------

std::string TitleText(const LocalTime& t) {
  return "LIBRIX   Forum Catalog Libraries: Marked  " + TwoDigits(t.month) + "-" +
         TwoDigits(t.day) + "-" + std::to_string(t.year) + "/" + TwoDigits(t.hour) + ":" +
         TwoDigits(t.minute) + ":" + TwoDigits(t.second) + "      Page ";
}

std::string ReportLine(std::string_view text) { return Fixed(text, kReportLineWidth); }

void BeginPage(MarksState& marks, PagedFile& file) {
  // Page number 0 means that nothing is written yet, so page 1 gets no form feed. The feed goes
  // out before the count is reset and so belongs to the old page.
  if (file.pageNumber != 0) WriteRawLine(marks, file, std::string(1, kFormFeed));
  file.linesOnPage = 0;
  ++file.pageNumber;
  WriteReportLine(marks, file, marks.titleText + NumberText(file.pageNumber));
  // Title and header lines count too: a description page starts at 2 lines, the value
  // AppendDescription compares with to leave out the separator at the top of a page.
  for (const std::string& line : file.headerLines) WriteReportLine(marks, file, line);
}

void BreakIfFull(MarksState& marks, PagedFile& file) {
  // At 56 lines the next line still fits, as the 57th; the one after it starts a new page.
  if (file.linesOnPage > kPageLineLimit) BeginPage(marks, file);
}

void WriteReportLine(MarksState& marks, PagedFile& file, std::string_view text) {
  marks.writer.WriteLine(ReportLine(text));
  ++file.linesOnPage;
}

// Not padded to the report width, so a form feed stands alone on its line.
void WriteRawLine(MarksState& marks, PagedFile& file, std::string_view text) {
  marks.writer.WriteLine(text);
  ++file.linesOnPage;
}

// --- Records and texts -----------------------------------------------------

std::string MarkedItemBytes(const MarkedItem& item) {
  // SortItems compares the first 20 bytes of this form, so catalog, library and file name must
  // stay in front, in this order and at these widths.
  std::string out;
  out.reserve(kMarkedItemBytes);
  out += Fixed(item.catalog, 8);
  out += Fixed(item.library, 2);
  out += Fixed(item.fileName, 10);
  out.append(2, '\0');
  out += Fixed(item.userId, 13);
  out += Fixed(item.fileDate, 9);
  out.append(6, '\0');
  // The casts keep the two's complement bits, so -1 in 2 bytes is FF FF.
  PutLittleEndian(out, static_cast<uint16_t>(item.sequence), 2);
  PutLittleEndian(out, static_cast<uint32_t>(item.bytes), 4);
  PutLittleEndian(out, static_cast<uint16_t>(item.accesses), 2);
  PutLittleEndian(out, static_cast<uint16_t>(item.minutes), 2);
  PutLittleEndian(out, static_cast<uint32_t>(item.costCents), 4);
  return out;
}

std::string FieldNumber(int64_t n, int width) {
  // The header list takes the last `width` characters of a field one wider,
  // which drops a positive number's sign blank; for a number too wide that
  // would also drop the "%", so such a number gets FormatNumber's own form.
  if (n >= 0 && NumberText(n).size() <= static_cast<size_t>(width) + 1) {
    // 133248 in 6 columns is 7 characters with its sign blank; it is formatted in 7 and loses the
    // blank.
    return FormatNumber(n, width + 1).substr(1);
  }
  return FormatNumber(n, width);
}

std::string MoneyText(int64_t cents) {
  const bool negative = cents < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  const uint64_t magnitude =
      negative ? 0ull - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string digits = std::to_string(magnitude / 100);
  // Amounts below a dollar show no zero: 35 cents give four blanks and ".35".
  if (digits == "0") digits.clear();
  if (negative) digits.insert(0, "-");
  std::string dollars;
  if (digits.size() > 4) {
    // 1234567 cents have the dollars 12345, five characters, and give "%345.67", still 7 wide.
    dollars = "%" + digits.substr(digits.size() - 3);
  } else {
    dollars = std::string(4 - digits.size(), ' ') + digits;
  }
  return dollars + "." + TwoDigits(static_cast<int>(magnitude % 100));
}

std::string ItemLine(const MarkedItem& item) {
  // The sequence needs no separator: it is at most 100 and leaves a blank in its 4 columns.
  return Fixed(item.catalog, 8) + " " + Fixed(item.library, 2) + " " + Fixed(item.fileName, 10) +
         " " + Fixed(item.userId, 13) + " " + Fixed(item.fileDate, 9) + " " +
         FieldNumber(item.bytes, 6) + " " + FieldNumber(item.accesses, 4) + " " +
         FormatNumber(item.minutes, 6) + " " + MoneyText(item.costCents) +
         FormatNumber(item.sequence, 4);
}

std::string TotalsLine(int count, int64_t totalMinutes, int64_t totalCents) {
  std::string number = std::to_string(count);
  if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
  const int64_t minutes = std::clamp<int64_t>(totalMinutes, INT16_MIN, INT16_MAX);
  // 7 + 3 + 49 characters put the minutes at offset 59, where ItemLine has them; a change of width
  // there must be matched here.
  return " Total " + number + std::string(49, ' ') + FormatNumber(minutes, 6) + " " +
         MoneyText(totalCents);
}

}  // namespace librix
