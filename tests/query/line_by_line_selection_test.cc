// A long entry's criteria are tested line by line as its lines are read back,
// none of them held: over every entry of the fuzz corpus, the samples,
// generated and random catalogs, and criteria of every kind that reads lines
// (with -i, -w, -v, -e and the keyword continuation lines), the answer must
// be SelectsEntry's given all the lines; and the places the lines are told
// to be in must be those KeywordContinuationCount and DescriptionStart give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_slot.h"
#include "catalog/dates.h"
#include "catalog/entry_layout.h"
#include "catalog/search_kinds.h"
#include "query/entry_fields.h"
#include "query/query_criteria.h"
#include "query/query_scan.h"
#include "support/criteria_row.h"
#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

struct Entry {
  CatalogRecord record;
  std::vector<std::string> lines;
};

// Every entry of `bytes`, decorated, with its lines.
std::vector<Entry> EntriesOf(const std::string& bytes) {
  test::TempDir dir;
  dir.Write("T.CAT", bytes);
  Platform platform(dir.path());
  CatalogSlot slot;
  slot.fileName = "T.CAT";
  slot.baseName = "T";
  slot.dayNumber = DayNumber(92, 3, 15);
  std::vector<Entry> entries;
  QueryCatalog(platform, slot, QueryCriteria{}, [&](const FinishedEntry& entry) {
    entries.push_back({entry.record, entry.text});
    return true;
  });
  return entries;
}

SearchSpec Spec(int16_t field, std::string text) { return SearchSpec{field, std::move(text)}; }

TEST(LineByLineSelectionTest, AnswersAsTheWholeEntryDoes) {
  std::vector<std::pair<std::string, std::string>> files = test::CorpusAndSamples();
  files.emplace_back("generated", test::Generated(300, 41, false, 25));
  for (unsigned seed = 1; seed <= 6; ++seed) {
    files.emplace_back("random " + std::to_string(seed), test::MixedCatalog(seed, 200));
  }
  const test::CriteriaRow queries[] = {
      {{Spec(field::kAnyLine, "MODEM")}},
      {{Spec(field::kAnyLine, "[7")}},
      {{Spec(field::kDescription, "THE")}, false, false, {}, TextRule{true, false}},
      {{Spec(field::kDescription, "A")}, false, false, {}, TextRule{false, true}},
      {{Spec(field::kTitle, "ZIP")}, false, false, {}, TextRule{true, false}},
      {{Spec(field::kTitle, " ")}},
      {{Spec(field::kTitle, "")}},
      {{Spec(field::kDescription, "")}, false, true},
      {{Spec(field::kKeyword, "GRAPH")}, true},
      {{Spec(field::kKeyword, "MODEM")}, true, true},
      {{Spec(field::kKeyword, "XYLOGRAPH"), Spec(field::kDescription, "E")}, true},
      {{Spec(field::kFileName, "ZIP"), Spec(field::kAnyLine, "MODEM")}},
      {{Spec(field::kCountAtLeast, "300"), Spec(field::kDescription, "FILE")},
       false,
       false,
       {},
       TextRule{true, false}},
      {{Spec(field::kUserId, "[7000"), Spec(field::kTitle, "A")}, false, true},
      {{}, false, false, {"XYLOGRAPH", "MODEM"}},
      {{Spec(field::kLibrary, "1")}, false, false, {"UTIL"}, TextRule{true, true}},
      {{Spec(field::kDescription, "LINE")}, false, true, {"ZIP"}},
  };
  size_t entries = 0;
  size_t selected = 0;
  for (const auto& [name, bytes] : files) {
    for (const Entry& entry : EntriesOf(bytes)) {
      ++entries;
      EntryLinePlaces places;
      size_t continuations = 0;
      size_t descriptionStart = 0;
      for (const std::string& line : entry.lines) {
        const EntryLinePlaces::Place place = places.Next(line);
        if (place == EntryLinePlaces::Place::kContinuation) ++continuations;
        if (place == EntryLinePlaces::Place::kDescription && descriptionStart == 0) {
          descriptionStart = places.line();
        }
      }
      ASSERT_EQ(continuations, KeywordContinuationCount(entry.lines)) << name;
      if (descriptionStart != 0) {
        ASSERT_EQ(descriptionStart, DescriptionStart(entry.lines)) << name;
      } else {
        ASSERT_GT(DescriptionStart(entry.lines), entry.lines.size()) << name;
      }
      for (size_t q = 0; q < std::size(queries); ++q) {
        const QueryCriteria criteria = queries[q].Criteria();
        const bool want = SelectsEntry(criteria, entry.record, entry.lines);
        LineByLineSelection streamed(criteria, entry.record);
        for (const std::string& line : entry.lines) streamed.Take(line);
        ASSERT_EQ(streamed.Selected(), want) << name << ", query " << q;
        selected += want;
      }
    }
  }
  // The table selects some entries and turns others down.
  EXPECT_GT(selected, entries);
  EXPECT_LT(selected, entries * std::size(queries) - entries);
}

}  // namespace
}  // namespace librix
