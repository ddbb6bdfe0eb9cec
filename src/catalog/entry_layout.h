// Where everything of a catalog entry stands. Lines count from the entry's
// header line (line 1), columns from 1, as a user reading the catalog counts
// them; a `Span` is a field's first column and its width. Fields are found by
// line and column, never by their labels.
//
//   line 1  "[70000,1001]    Lib:  1"              user-ID field 1-13, "Lib:" 17-20,
//                                                  library number 21 to the end
//   line 2  "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91"
//           name up to the "/" (at most 10), "Bytes:" 17-22, size 23-29,
//           ", Count:" 30-37, count 38-42, ", " 43-44, date 45-53
//   line 3  blank
//   line 4  "  Title   : " then the title from column 13
//   line 5  "  Keywords: " then the keywords from column 13
//   line 6+ keyword continuations indented 12 blanks, a blank line, the
//           description indented 2 blanks
//
// What both searches write over slots 1 and 2 before an entry is tested and
// shown (the decoration): "Lib:" at 17, the catalog's name in 28-35,
// "Avg/Wk:" at 62 and the average in 69-72 of line 1; "Wks:" at 65 and the
// weeks in 69-72 of line 2.
#pragma once

#include <cstddef>
#include <string_view>

namespace librix {

// An entry's lines in memory: 14 slots of 79 characters (the 15th and later
// lines all go into slot 14).
constexpr int kEntrySlots = 14;
constexpr int kSlotWidth = 79;

namespace layout {

// Columns first to first + width - 1 of a line.
struct Span {
  size_t first;
  size_t width;

  // The 0-based offset of the first column.
  constexpr size_t at() const { return first - 1; }
  // The column after the span.
  constexpr size_t after() const { return first + width; }
  // The span's bytes of `line`, as many of them as the line has.
  constexpr std::string_view Of(std::string_view line) const {
    return line.size() <= at() ? std::string_view{} : line.substr(at(), width);
  }
};

// A whole slot.
constexpr Span kWholeLine{1, kSlotWidth};

// The lines, by their number in the entry (and so by their slot).
constexpr int kHeaderLine = 1;
constexpr int kFileLine = 2;
constexpr int kBlankLine = 3;  // blank in a catalog's own entries
constexpr int kTitleLine = 4;
constexpr int kKeywordLine = 5;
constexpr int kFirstContinuationLine = 6;  // the first line that can continue the keywords

// The header line.
constexpr Span kUserId{1, 13};    // "[", the uploader's ID, "]", blanks
constexpr Span kLibLabel{17, 4};  // "Lib:"
// The library number runs from this column to the end of the line.
constexpr size_t kLibraryColumn = 21;
// What a Library search looks in: the number as written, or the indexed
// entry's 2 characters and a blank.
constexpr Span kLibrarySearched{21, 3};
// The library's columns before the catalog's name that the decoration writes.
constexpr Span kLibraryBeforeName{21, 7};
// The library text an index record keeps (its last two characters).
constexpr Span kLibraryText{21, 2};

// The file line.
constexpr size_t kFileNameWidth = 10;  // the most of the name before the "/" that is used
constexpr Span kNameArea{1, 16};       // name, "/" and transfer type: all before "Bytes:"
constexpr Span kBytesLabel{17, 6};     // "Bytes:"
constexpr Span kSize{23, 7};           // right-aligned
constexpr Span kCountLabel{30, 8};     // ", Count:"
constexpr Span kCount{38, 5};          // right-aligned
constexpr Span kDate{45, 9};           // "26-Oct-91"

// The title and keyword lines: a 12-column label, then the text to the slot's end.
constexpr size_t kLabelWidth = 12;
constexpr Span kKeywordText{kLabelWidth + 1, kSlotWidth - kLabelWidth};
// Keyword continuation lines are indented as far as the label reaches.
constexpr size_t kContinuationIndent = kLabelWidth;
constexpr size_t kDescriptionIndent = 2;

// The decoration, over the header line (slot 1).
constexpr Span kCatalogName{28, 8};   // a longer base name is cut to it
constexpr Span kAverageLabel{62, 7};  // "Avg/Wk:"
// The decoration, over the file line (slot 2).
constexpr Span kWeeksLabel{65, 4};  // "Wks:"
// The figure after either label: the average in slot 1, the weeks in slot 2.
constexpr Span kFigure{69, 4};

// A marked entry's header line in the description file carries its
// "[sequence]" from this column on.
constexpr size_t kSequenceColumn = 74;

// The older captures that librix-query reads (capture_cursor.h). Each entry
// begins with one line that holds the name, the upload date, the size
// (left-aligned, up to the first blank) and "Accesses: n"; the title and
// keyword lines and the description are indented, their columns free.
struct CaptureColumns {
  Span name;          // the name and its "/binary" tag, if any, up to the date
  Span date;          // "DD-Mon-YY"
  size_t sizeColumn;  // the size's first digit
  Span accesses;      // "Accesses:", the count after it
  size_t textIndent;  // the labels' and the description's indent
};
// The 1990 library capture: "[ppn]" on the line before.
constexpr CaptureColumns kCapture1990{{1, 26}, {27, 9}, 37, {56, 9}, 4};
// The 1984 Data Library description: no uploader, no title.
constexpr CaptureColumns kLibrary1984{{1, 15}, {16, 9}, 26, {39, 9}, 4};

}  // namespace layout
}  // namespace librix
