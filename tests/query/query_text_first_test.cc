// librix-query's pass with a text criterion looked for in the bytes first,
// against the same pass reading every line: over the fuzz corpus, the
// samples, generated and random catalogs, for single and combined criteria,
// inverted and with the keyword continuation lines, for librix-query's own
// kinds, folded, as whole words and ORed by -e, every entry selected
// must be the same, with the same slots, figures, lines, number, offset and
// length, and so must the verdict on the file. A pass that leaves what it
// passes over uncounted selects the same entries at the same offsets, with
// no numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog/catalog_slot.h"
#include "catalog/dates.h"
#include "catalog/matching.h"
#include "query/query_options.h"
#include "query/query_scan.h"
#include "support/criteria_row.h"
#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

struct Selected {
  std::vector<std::string> slots;
  std::string library, date;
  int32_t weeks = 0, average = 0;
  std::vector<std::string> lines;
  int64_t number = 0, offset = 0, length = 0;
  // The defaulted comparison covers all the members, so a field added here is compared without
  // further work, provided RunQuery fills it in.
  bool operator==(const Selected&) const = default;
};

struct QueryRecord {
  std::vector<Selected> selected;
  std::string verdict;
};

QueryRecord RunQuery(Platform& platform, const CatalogSlot& slot, const QueryCriteria& criteria,
                     bool textFirst, size_t stopAfter, bool numbers = true) {
  QueryRecord r;
  r.verdict = QueryCatalog(
      platform, slot, criteria,
      [&](const FinishedEntry& entry) {
        const CatalogRecord& record = entry.record;
        const std::vector<std::string>& lines = entry.text;
        r.selected.push_back(Selected{{record.lines.begin(), record.lines.end()},
                                      record.libraryText,
                                      record.dateText,
                                      record.weeksOld,
                                      record.avgPerWeek,
                                      lines,
                                      entry.number,
                                      entry.offset,
                                      entry.length});
        return r.selected.size() < stopAfter;
      },
      textFirst, CatalogLayout::kLong, nullptr, QueryNeeds{.numbers = numbers});
  return r;
}

SearchSpec Spec(int16_t field, std::string text) { return SearchSpec{field, std::move(text)}; }

TEST(QueryTextFirstTest, SelectsTheSameEntriesAsReadingEveryLine) {
  std::vector<std::pair<std::string, std::string>> files = test::CorpusAndSamples();
  files.emplace_back("generated, CR LF", test::Generated(600, 41, false, 25));
  files.emplace_back("generated, LF", test::Generated(600, 43, true, 25));
  for (unsigned seed = 1; seed <= 10; ++seed) {
    files.emplace_back("random " + std::to_string(seed), test::MixedCatalog(seed, 200));
  }
  const test::CriteriaRow queries[] = {
      {{Spec(field::kKeyword, "XYLOGRAPH")}},
      {{Spec(field::kKeyword, "ZZZQQ")}},
      {{Spec(field::kKeyword, "MODEM")}, true},
      {{Spec(field::kKeyword, "GRAPH")}, true},
      {{Spec(field::kKeyword, "MODEM"), Spec(field::kFileName, "ZIP")}},
      {{Spec(field::kUserId, "[7000"), Spec(field::kLibrary, "1")}},
      {{Spec(field::kFileName, "ZIP"), Spec(field::kCountAtLeast, "300")}},
      {{Spec(field::kKeyword, "XYLOGRAPH")}, false, true},
      {{Spec(field::kUserId, "UTILS")}},
      // librix-query's own kinds, folded, as whole words, and -e.
      {{Spec(field::kAnyLine, "XYLOGRAPH")}},
      {{Spec(field::kDescription, "MODEM")}},
      {{Spec(field::kTitle, "ZIP"), Spec(field::kAnyLine, "MODEM")}},
      {{Spec(field::kAnyLine, "ZIP")}, false, false, {}, TextRule{false, true}},
      {{Spec(field::kAnyLine, "MODEM")}, false, false, {}, TextRule{true, false}},
      {{Spec(field::kKeyword, "XYLOGRAPH")}, false, false, {}, TextRule{true, true}},
      {{Spec(field::kAnyLine, "[7")}, false, false, {}, TextRule{true, false}},
      {{Spec(field::kAnyLine, "LIB:  1")}, false, false, {}, TextRule{true, false}},
      {{Spec(field::kUserId, "[7000"), Spec(field::kFileName, "ZIP/B")},
       false,
       false,
       {},
       TextRule{true, true}},
      {{}, false, false, {"XYLOGRAPH"}},
      {{}, false, false, {"XYLOGRAPH", "MODEM"}},
      {{Spec(field::kAnyLine, "GRAPH ")}},
  };
  test::TempDir dir;
  Platform platform(dir.path());
  CatalogSlot slot;
  slot.fileName = "T.CAT";
  slot.baseName = "T";
  slot.dayNumber = DayNumber(92, 3, 15);
  for (const auto& [name, bytes] : files) {
    dir.Write("T.CAT", bytes);
    for (size_t q = 0; q < std::size(queries); ++q) {
      const QueryCriteria criteria = queries[q].Criteria();
      for (const size_t stopAfter : {size_t{2}, SIZE_MAX}) {
        const QueryRecord want = RunQuery(platform, slot, criteria, false, stopAfter);
        const QueryRecord got = RunQuery(platform, slot, criteria, true, stopAfter);
        const std::string what =
            name + ", query " + std::to_string(q) + (stopAfter == 2 ? ", the first two" : "");
        EXPECT_EQ(got.verdict, want.verdict) << what;
        ASSERT_EQ(got.selected.size(), want.selected.size()) << what;
        const QueryRecord uncounted = RunQuery(platform, slot, criteria, true, stopAfter, false);
        EXPECT_EQ(uncounted.verdict, want.verdict) << what;
        ASSERT_EQ(uncounted.selected.size(), want.selected.size()) << what;
        for (size_t k = 0; k < want.selected.size(); ++k) {
          ASSERT_TRUE(got.selected[k] == want.selected[k]) << what << ", entry " << k;
          Selected unnumbered = want.selected[k];
          unnumbered.number = -1;
          ASSERT_TRUE(uncounted.selected[k] == unnumbered) << what << ", uncounted, entry " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace librix
