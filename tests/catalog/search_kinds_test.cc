// The table of search kinds: every SEARCH OPTIONS item that is a search has
// one row, and what a row claims about an entry holds for real entries.
#include "catalog/search_kinds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/catalog_record.h"
#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/index.h"
#include "catalog/matching.h"
#include "support/catalog_entry.h"

namespace librix {
namespace {

std::string Slot(std::string text) {
  text.resize(kSlotWidth, ' ');
  return text;
}

// An entry of catalog DOCS as the catalog has it, before the decoration.
CatalogRecord Undecorated(const std::string& header, const std::string& fileLine,
                          const std::string& keywords) {
  CatalogRecord r;
  r.Slot(layout::kHeaderLine) = Slot(header);
  r.Slot(layout::kFileLine) = Slot(fileLine);
  r.Slot(layout::kKeywordLine) = Slot(test::KeywordLine(keywords));
  r.weeksOld = 20;
  r.avgPerWeek = AveragePerWeek(3909, 20);
  return r;
}

TEST(SearchKindsTest, EverySearchItemHasOneRowAndTheVisitsItemsNone) {
  std::set<int16_t> seen;
  for (const SearchKind& kind : SearchKinds()) {
    EXPECT_TRUE(seen.insert(kind.field).second) << kind.field;
    EXPECT_EQ(FindSearchKind(kind.field), &kind) << kind.field;
    if (!kind.optionText.empty()) {
      EXPECT_EQ(kind.optionText.size(), 18u) << kind.field;  // the menu's item width
      EXPECT_LE(kind.field, field::kSizeAtLeast) << kind.field;
    }
  }
  for (int16_t item = field::kViewAll; item <= field::kSizeAtLeast; ++item) {
    const bool visitsOwn =
        item == field::kContinueSame || item == field::kQuit || item == field::kSeparator;
    EXPECT_EQ(FindSearchKind(item) == nullptr, visitsOwn) << item;
  }
  EXPECT_EQ(FindSearchKind(0), nullptr);
  EXPECT_EQ(FindSearchKind(-1), nullptr);
  EXPECT_EQ(FindSearchKind(static_cast<int16_t>(SearchKinds().size() + 4)), nullptr);
  EXPECT_FALSE(IndexCanAnswer(field::kQuit));
}

// librix-query's own kinds read the entry's lines whole: no menu item, no
// index, no line that decides them early, and the record alone never
// answers them.
TEST(SearchKindsTest, KindsThatReadWholeLinesAreLibrixQuerysAlone) {
  CatalogRecord entry = Undecorated("[1,2]    Lib:  1", "TITLE", "TITLE");
  entry.Slot(layout::kTitleLine) = Slot("  Title   : TITLE");
  int count = 0;
  for (const SearchKind& kind : SearchKinds()) {
    if (kind.reach == Reach::kSlot) continue;
    ++count;
    EXPECT_EQ(kind.test, KindTest::kText) << kind.field;
    EXPECT_TRUE(kind.optionText.empty()) << kind.field;
    EXPECT_FALSE(kind.queryOption.empty()) << kind.field;
    EXPECT_GT(kind.field, field::kSizeAtLeast) << kind.field;
    EXPECT_FALSE(kind.indexed) << kind.field;
    EXPECT_FALSE(IndexCanAnswer(kind.field)) << kind.field;
    EXPECT_EQ(kind.decidingSlot, 0) << kind.field;
    EXPECT_FALSE(EntryMatches(SearchSpec{kind.field, "TITLE"}, entry)) << kind.field;
  }
  EXPECT_EQ(count, 3);
}

TEST(SearchKindsTest, AnIndexedKindReadsOnlyWhatAnIndexRecordHolds) {
  // The index build stores the slots a record is made of; a kind whose slot
  // is not among them would find nothing in an indexed search.
  CatalogIndex index;
  IndexBuild build(index, 10);
  const uint32_t recordSlots = build.Options(16).slots;
  for (const SearchKind& kind : SearchKinds()) {
    if (!kind.indexed || kind.test == KindTest::kEvery) continue;
    EXPECT_NE((recordSlots >> kind.slot) & 1u, 0u) << kind.field;
  }
}

// A kind that reads no decorated column (and every kind that is decided by
// its line alone, before the decoration) gives the same answer before and
// after DecorateEntry, for texts that the decoration spells.
TEST(SearchKindsTest, KindsThatIgnoreTheDecorationAnswerTheSameBeforeIt) {
  const CatalogRecord entries[] = {
      Undecorated("[70000,1001]    Lib:  1",
                  "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91", "MODEM"),
      Undecorated("[1,2]", "SHORT", ""),
  };
  const char* texts[] = {"LIB:", "Lib:", "DOCS", "Avg/Wk:", "Wks:", " 195", "  20", "1", "MODEM"};
  for (const SearchKind& kind : SearchKinds()) {
    if (kind.test != KindTest::kText) continue;
    if (kind.decidingSlot != 0) {
      EXPECT_FALSE(kind.decorated) << kind.field;
    }
    if (kind.decorated) continue;
    for (const CatalogRecord& entry : entries) {
      CatalogRecord decorated = entry;
      DecorateEntry("DOCS", decorated);
      for (const char* text : texts) {
        const SearchSpec spec{kind.field, text};
        EXPECT_EQ(EntryMatches(spec, entry), EntryMatches(spec, decorated))
            << kind.field << " " << text;
      }
    }
  }
}

// The decorated kinds do find what the decoration writes: their rows must
// say so, or the text-first pass would skip entries they match.
TEST(SearchKindsTest, DecoratedKindsFindTheDecoration) {
  CatalogRecord entry = Undecorated("[1,2]", "SHORT", "");
  DecorateEntry("DOCS", entry);
  for (const SearchKind& kind : SearchKinds()) {
    if (kind.test != KindTest::kText) continue;
    const char* written = kind.slot == layout::kHeaderLine ? "DOCS" : "Wks:";
    EXPECT_EQ(EntryMatches(SearchSpec{kind.field, written}, entry), kind.decorated) << kind.field;
  }
}

}  // namespace
}  // namespace librix
