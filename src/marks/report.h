// The pieces of the marked-items files: the 64-byte record, the paged text
// layout shared by "RIDEDIZU.DES" and "RIDEDIZU.TXT", and the texts of the
// header list.
//
// Paged layout: every page starts with the title line (TitleText and the page
// number) and the file's header lines; a line written after BreakIfFull finds
// more than 56 lines on the page begins a new page, which is preceded by a line
// holding only a form feed. Report lines are 79 characters; every line ends in
// CR LF.
//
// "RIDEDIZU.CUR" record (64 bytes, numbers little-endian):
//   0 catalog(8)  8 library(2)  10 fileName(10)  20 zero(2)  22 userId(13)
//   35 fileDate(9)  44 zero(6)  50 sequence(2)  52 bytes(4)  56 accesses(2)
//   58 minutes(2)  60 costCents(4)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "marks/marked_items.h"
#include "platform/platform.h"

namespace librix {

constexpr int kMaxMarkedItems = 100;
constexpr size_t kMarkedItemBytes = 64;
constexpr int16_t kPageLineLimit = 56;
constexpr size_t kReportLineWidth = 79;
constexpr char kFormFeed = '\x0C';

constexpr const char* kDescriptionFile = "RIDEDIZU.DES";
constexpr const char* kHeaderListFile = "RIDEDIZU.TXT";
constexpr const char* kStoreFile = "RIDEDIZU.CUR";

constexpr const char* kColumnLine =
    " Forum  Lib File       UserID        Date       Bytes  Acc    Min    Cost Seq";
constexpr const char* kDescriptionEndLine = "               ..........Last Page.........";

// "LIBRIX   Forum Catalog Libraries: Marked  MM-DD-YYYY/HH:MM:SS      Page ".
std::string TitleText(const LocalTime& start);

// The text cut or padded to the 79 characters of a report line.
std::string ReportLine(std::string_view text);

void BeginPage(MarksState& marks, PagedFile& file);
void BreakIfFull(MarksState& marks, PagedFile& file);
void WriteReportLine(MarksState& marks, PagedFile& file, std::string_view text);
void WriteRawLine(MarksState& marks, PagedFile& file, std::string_view text);

// The item in its 64-byte record form.
std::string MarkedItemBytes(const MarkedItem& item);

// n right-aligned in `width` columns. A number that fits without its sign
// blank is shown in full (133248 in 6 columns); one that does not fit is
// FormatNumber's "%" and its last digits.
std::string FieldNumber(int64_t n, int width);

// Cents as 7 characters: dollars right-aligned in 4, a point and two digits
// (235 gives "   2.35"). An amount too wide begins with "%"; a negative one
// has its "-" before the dollars.
std::string MoneyText(int64_t cents);

// One line of the header list (77 characters).
std::string ItemLine(const MarkedItem& item);
// " Total " and the count, then the minutes total (limited to 16 bits) under
// Min and the cost total under Cost.
std::string TotalsLine(int count, int64_t totalMinutes, int64_t totalCents);

}  // namespace librix
