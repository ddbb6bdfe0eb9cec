/*
 * Holds the kinds of search as one constant table and looks them up by field number. A reverse
 * index from field number to row is computed from the table at compile time, so adding or moving a
 * row needs no second list kept in step. FindSearchKind goes through that index, and
 * IndexCanAnswer builds on FindSearchKind, while SearchKinds hands out the table itself in row
 * order. Nothing here changes at run time, so the calls need no set-up and no particular order.
 */
#include "catalog/search_kinds.h"

#include <algorithm>
#include <array>

namespace librix {
namespace {

using layout::kFileLine;
using layout::kHeaderLine;
using layout::kKeywordLine;
using layout::kWholeLine;

// 0xF3 is "≤" and 0xF2 "≥". The figures of the thresholds are read from the
// decorated file line: the weeks from the decoration's figure, the count and
// the size from the catalog's columns, the average from the count and the
// weeks.
constexpr std::array<SearchKind, 16> kKinds = {{
    {field::kViewAll,
     " View  All        ",
     "",
     "",
     KindTest::kEvery,
     0,
     {},
     Figure::kNone,
     0,
     false,
     true,
     Reach::kSlot},
    {field::kKeyword, " Keyword          ", "keyword", "in the first keyword line", KindTest::kText,
     kKeywordLine, kWholeLine, Figure::kNone, kKeywordLine, false, true, Reach::kSlot},
    {field::kFileName, " File Name        ", "file",
     "in the file line (name, type, size, count, date)", KindTest::kText, kFileLine, kWholeLine,
     Figure::kNone, 0, true, true, Reach::kSlot},
    {field::kUserId, " User ID          ", "user",
     "in the header line (user ID, library, catalog name)", KindTest::kText, kHeaderLine,
     kWholeLine, Figure::kNone, 0, true, true, Reach::kSlot},
    {field::kLibrary, " Library          ", "library", "in the library number", KindTest::kText,
     kHeaderLine, layout::kLibrarySearched, Figure::kNone, kHeaderLine, false, true, Reach::kSlot},
    {field::kAvgAtMost, " Avg Count/Week \xF3 ", "avg-max", "", KindTest::kAtMost, kFileLine,
     layout::kCount, Figure::kAverage, 0, true, true, Reach::kSlot},
    {field::kAvgAtLeast, " Avg Count/Week \xF2 ", "avg-min", "average downloads per week",
     KindTest::kAtLeast, kFileLine, layout::kCount, Figure::kAverage, 0, true, true, Reach::kSlot},
    {field::kCountAtMost, " Total Count \xF3    ", "count-max", "", KindTest::kAtMost, kFileLine,
     layout::kCount, Figure::kCount, 0, false, true, Reach::kSlot},
    {field::kCountAtLeast, " Total Count \xF2    ", "count-min", "total downloads",
     KindTest::kAtLeast, kFileLine, layout::kCount, Figure::kCount, 0, false, true, Reach::kSlot},
    {field::kWeeksAtMost, " Weeks Old \xF3      ", "weeks-max", "", KindTest::kAtMost, kFileLine,
     layout::kFigure, Figure::kWeeks, 0, true, true, Reach::kSlot},
    {field::kWeeksAtLeast, " Weeks Old \xF2      ", "weeks-min", "age in weeks", KindTest::kAtLeast,
     kFileLine, layout::kFigure, Figure::kWeeks, 0, true, true, Reach::kSlot},
    {field::kSizeAtMost, " File Size \xF3      ", "size-max", "", KindTest::kAtMost, kFileLine,
     layout::kSize, Figure::kSize, 0, false, true, Reach::kSlot},
    {field::kSizeAtLeast, " File Size \xF2      ", "size-min", "file size in bytes",
     KindTest::kAtLeast, kFileLine, layout::kSize, Figure::kSize, 0, false, true, Reach::kSlot},
    // librix-query's own: the entry's lines in full, not the slots.
    {field::kTitle,
     "",
     "title",
     "in the title",
     KindTest::kText,
     layout::kTitleLine,
     {},
     Figure::kNone,
     0,
     false,
     false,
     Reach::kTitle},
    {field::kDescription,
     "",
     "description",
     "in a line of the description",
     KindTest::kText,
     0,
     {},
     Figure::kNone,
     0,
     false,
     false,
     Reach::kDescription},
    {field::kAnyLine,
     "",
     "text",
     "in any line of the entry, as the catalog has it",
     KindTest::kText,
     0,
     {},
     Figure::kNone,
     0,
     false,
     false,
     Reach::kEveryLine},
}};

// The row of each search field; -1 for the items that are no search.
constexpr int kLastField = [] {
  // Zero is a safe start because the field numbers are all positive; with the present rows the
  // result is 19, from kAnyLine.
  int last = 0;
  // The explicit <int> is needed: `last` is an int and `field` an int16_t, from which std::max
  // could not deduce one type.
  for (const SearchKind& kind : kKinds) last = std::max<int>(last, kind.field);
  return last;
}();
// One element more than the highest field, so that the field number itself is the index: 20
// elements for fields up to 19, element 0 staying -1. An int8_t can hold row numbers up to 127.
constexpr std::array<int8_t, kLastField + 1> kRowOf = [] {
  std::array<int8_t, kLastField + 1> rows{};
  // Must come before the loop: a gap left at zero would read as row 0, View All.
  rows.fill(-1);
  // Field numbers must be unique among the rows; of two rows with the same number, the later would
  // hide the earlier from lookups.
  for (size_t i = 0; i < kKinds.size(); ++i)
    rows[static_cast<size_t>(kKinds[i].field)] = static_cast<int8_t>(i);
  return rows;
}();

}  // namespace

// The span views static storage, so it and pointers to its rows stay valid for the whole run.
std::span<const SearchKind> SearchKinds() { return kKinds; }

const SearchKind* FindSearchKind(int16_t searchField) {
  // Both bounds are tested before the cast, which would turn a negative number into a huge index.
  if (searchField < 0 || searchField > kLastField) return nullptr;
  const int row = kRowOf[static_cast<size_t>(searchField)];
  // Field 9 gives row 5, the at-most average; field 7 lies within the bounds but gives -1, hence
  // nullptr.
  return row < 0 ? nullptr : &kKinds[static_cast<size_t>(row)];
}

bool IndexCanAnswer(int16_t searchField) {
  const SearchKind* kind = FindSearchKind(searchField);
  // The null test comes first, so a number that is no search, such as 6, answers false instead of
  // being dereferenced.
  return kind != nullptr && kind->indexed;
}

}  // namespace librix
