/*
 * Checks the column table of a catalog entry from both sides. Reading is tested by cutting a
 * sample entry's lines with each span, then by cutting lines too short or too long for theirs.
 * Writing is tested by decorating a filled record and comparing whole slots, so a stray write
 * shows as well as a missing one.
 */
#include "catalog/entry_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "catalog/catalog_record.h"
#include "catalog/decoration.h"

namespace librix {
namespace {

// The built-in sample's first lines, as a catalog has them.
constexpr std::string_view kHeader = "[70000,1001]    Lib:  1";
constexpr std::string_view kFile = "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91";
constexpr std::string_view kKeywords =
    "  Keywords: ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES";

TEST(EntryLayoutTest, EachSpanHoldsItsFieldOfTheSampleEntry) {
  struct Case {
    std::string_view name;
    std::string_view line;
    layout::Span span;
    std::string_view field;
  };
  // The file line's spans adjoin up to the count: 16 + 6 + 7 + 8 + 5 = 42 characters. The ", "
  // after it belongs to no span, so the date starts at offset 44.
  const Case cases[] = {
      {"user ID", kHeader, layout::kUserId, "[70000,1001] "},
      {"Lib label", kHeader, layout::kLibLabel, "Lib:"},
      {"library searched", kHeader, layout::kLibrarySearched, "  1"},
      {"library text", kHeader, layout::kLibraryText, "  "},
      {"name area", kFile, layout::kNameArea, "ATO68B.EXE/Bin  "},
      {"Bytes label", kFile, layout::kBytesLabel, "Bytes:"},
      {"size", kFile, layout::kSize, " 133248"},
      {"Count label", kFile, layout::kCountLabel, ", Count:"},
      {"count", kFile, layout::kCount, " 3909"},
      {"date", kFile, layout::kDate, "26-Oct-91"},
      {"keyword text", kKeywords, layout::kKeywordText,
       "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.span.Of(c.line), c.field) << c.name;
  }
  // The column constant counts from 1 and substr from 0, hence the - 1.
  EXPECT_EQ(kHeader.substr(layout::kLibraryColumn - 1), "  1");
  EXPECT_EQ(kKeywords.substr(0, layout::kLabelWidth), "  Keywords: ");
}

TEST(EntryLayoutTest, ASpanOfAShortLineIsWhatTheLineHasOfIt) {
  EXPECT_EQ(layout::kDate.Of(""), "");
  // 44 characters end just before the date, so nothing is left for it; four more give a partial
  // field, without padding.
  EXPECT_EQ(layout::kDate.Of(std::string(44, 'x')), "");
  EXPECT_EQ(layout::kDate.Of(std::string(44, 'x') + "26-O"), "26-O");
  EXPECT_EQ(layout::kKeywordText.Of(std::string(kSlotWidth + 5, 'k')).size(),
            kSlotWidth - layout::kLabelWidth);
}

TEST(EntryLayoutTest, TheDecorationWritesExactlyItsSpans) {
  // An entry of a byte no field has: whatever changes is the decoration's.
  CatalogRecord record;
  for (std::string& slot : record.lines) slot.assign(kSlotWidth, '~');
  record.weeksOld = 12;
  record.avgPerWeek = 345;
  // The name has 11 characters but its span only 8, so "LONGNAME" is expected below.
  DecorateEntry("LONGNAMEXYZ", record);
  const auto expect = [](std::string_view slot, std::initializer_list<layout::Span> spans,
                         std::initializer_list<std::string_view> texts) {
    std::string want(kSlotWidth, '~');
    auto text = texts.begin();
    // Texts pair with spans by position, so there must be one for each span, exactly as wide;
    // another width would shift the rest of the slot.
    for (const layout::Span& span : spans) want.replace(span.at(), span.width, *text++);
    EXPECT_EQ(slot, want);
  };
  expect(record.Slot(layout::kHeaderLine),
         {layout::kLibLabel, layout::kCatalogName, layout::kAverageLabel, layout::kFigure},
         {"Lib:", "LONGNAME", "Avg/Wk:", " 345"});
  expect(record.Slot(layout::kFileLine), {layout::kWeeksLabel, layout::kFigure}, {"Wks:", "  12"});
  // The library's columns end where the catalog's name begins.
  EXPECT_EQ(layout::kLibraryBeforeName.after(), layout::kCatalogName.first);
}

}  // namespace
}  // namespace librix
