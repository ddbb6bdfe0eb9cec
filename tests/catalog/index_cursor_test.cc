#include "catalog/index_cursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/entry_layout.h"
#include "catalog/line_cursor.h"
#include "catalog/matching.h"
#include "catalog/numbers.h"
#include "support/flow.h"
#include "support/test_catalogs.h"

namespace librix {
namespace {

constexpr int16_t kLimit = 2000;
const int32_t kDay = DayNumber(95, 6, 15);

// What a search shows of an entry: its number, its slots and its date.
struct Shown {
  int64_t number;
  CatalogRecord record;
};

// A catalog in a directory, with its index built by the line pass.
struct Indexed {
  test::TempDir dir;
  Platform platform;
  CatalogIndex index;

  explicit Indexed(const std::string& bytes) : platform(dir.path()) {
    dir.Write("T.CAT", bytes);
    EXPECT_TRUE(index.Reset(kLimit));
    IndexBuild build(index, kLimit);
    LineCursor cursor(platform, "T.CAT", kDay, build.Options(0));
    CursorStep step;
    int64_t entries = 0;
    while ((step = cursor.Next()) == CursorStep::kEntry) {
      build.Add(cursor.entry());
      entries = cursor.entry().number;
    }
    EXPECT_EQ(step, CursorStep::kEnd);
    EXPECT_FALSE(build.overflow());
    index.entryCount = static_cast<int32_t>(entries);
  }

  // The records as a load from the file leaves them: without signatures.
  void ForgetSignatures() {
    const std::string records(index.Records(index.entryCount));
    std::memcpy(index.ReadArea(), records.data(), records.size());
  }

  // The entries the sequential search shows: every slot read, decorated, tested.
  std::vector<Shown> ByLines(const SearchSpec& spec) {
    std::vector<Shown> out;
    LineCursor cursor(platform, "T.CAT", kDay,
                      SequentialPassOptions(
                          spec, "T", [] { return true; }, false));
    while (cursor.Next() == CursorStep::kEntry) {
      CatalogRecord& record = cursor.entry().record;
      ComputeAverage(record);
      DecorateEntry("T", record);
      if (EntryMatches(spec, record)) out.push_back({cursor.entry().number, record});
    }
    return out;
  }

  // The entries the index cursor hands out for the same search.
  std::vector<Shown> ByIndex(const SearchSpec& spec) {
    std::vector<Shown> out;
    InputFile file;
    EXPECT_EQ(platform.OpenInput("T.CAT", file), dos::kOk);
    IndexCursor cursor(index, std::move(file), "T", spec, [] { return true; });
    CursorStep step;
    while ((step = cursor.Next()) == CursorStep::kEntry) {
      out.push_back({cursor.entry().number, cursor.entry().record});
      // As the display leaves the record after an entry.
      ClearSlots(cursor.entry().record);
    }
    EXPECT_EQ(step, CursorStep::kEnd);
    EXPECT_EQ(cursor.CloseCatalog(), dos::kOk);
    return out;
  }
};

// Lines 1 and 2 come from the index record: the same columns, but the
// library text where it stands in the record, the name without its transfer
// type, no comma before the date.
void ExpectSameFileLines(const CatalogRecord& got, const CatalogRecord& want,
                         const std::string& where) {
  const std::string& line1 = got.Slot(1);
  const std::string& line2 = got.Slot(2);
  const std::string& own1 = want.Slot(1);
  const std::string& own2 = want.Slot(2);
  for (layout::Span span : {layout::kUserId, layout::kLibLabel, layout::kCatalogName,
                            layout::kAverageLabel, layout::kFigure}) {
    EXPECT_EQ(span.Of(line1), span.Of(own1)) << where << ", line 1 at " << span.first;
  }
  EXPECT_EQ(ReadNumber(layout::kLibraryText.Of(line1)),
            ReadNumber(layout::kLibrarySearched.Of(own1)))
      << where;
  for (layout::Span span : {layout::kBytesLabel, layout::kSize, layout::kCountLabel, layout::kCount,
                            layout::kDate, layout::kWeeksLabel, layout::kFigure}) {
    EXPECT_EQ(span.Of(line2), span.Of(own2)) << where << ", line 2 at " << span.first;
  }
  const std::string_view name = layout::kNameArea.Of(own2);
  EXPECT_EQ(layout::kNameArea.Of(line2).substr(0, name.find_first_of("/ ")),
            name.substr(0, name.find_first_of("/ ")))
      << where;
}

// The searches whose slots read the same in both passes, over catalogs of
// every shape: a file name is cut to 10 characters in the index, a user ID
// search also reads the header's other columns, and a keyword K finds the
// label of the catalog's line.
TEST(IndexCursorTest, HandsOutTheEntriesTheLinePassShows) {
  const std::vector<SearchSpec> searches = {
      {field::kViewAll, kAllText},     {field::kKeyword, "XYLOGRAPH"},
      {field::kKeyword, "MODEM"},      {field::kKeyword, "ZIP "},
      {field::kKeyword, "ZIP"},        {field::kLibrary, "3"},
      {field::kCountAtLeast, "500"},   {field::kWeeksAtMost, "100"},
      {field::kSizeAtLeast, "100000"}, {field::kAvgAtLeast, "5"},

  };
  struct Catalog {
    std::string name;
    std::string bytes;
    bool wellFormed;  // every line 1, 2 and 5 with its columns where they belong
  };
  const std::vector<Catalog> catalogs = {
      {"generated", test::Generated(300, 7, false, 20), true},
      {"generated LF", test::Generated(200, 8, true, 9), true},
      {"mixed", test::MixedCatalog(3, 100), false},
      {"mixed long lines", test::MixedCatalog(5, 300), false},
  };
  int shown = 0;
  for (const auto& [name, bytes, wellFormed] : catalogs) {
    Indexed t(bytes);
    // The records of a build have signatures; those of a load have none.
    for (const char* how : {"built", "loaded"}) {
      if (std::string_view(how) == "loaded") t.ForgetSignatures();
      for (const SearchSpec& spec : searches) {
        // A line of another shape holds a text in other columns than the
        // index record takes from it.
        const bool text =
            spec.SearchField == field::kKeyword || spec.SearchField == field::kLibrary;
        if (text && !wellFormed) continue;
        const std::vector<Shown> want = t.ByLines(spec);
        const std::vector<Shown> got = t.ByIndex(spec);
        const std::string what = name + ", " + how + ", search " +
                                 std::to_string(spec.SearchField) + " \"" + spec.SearchText + "\"";
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_EQ(got[i].number, want[i].number) << what;
          const std::string where = what + ", entry " + std::to_string(want[i].number);
          if (wellFormed) ExpectSameFileLines(got[i].record, want[i].record, where);
          for (int k = 3; k <= kEntrySlots; ++k) {
            EXPECT_EQ(got[i].record.Slot(k), want[i].record.Slot(k)) << where << ", slot " << k;
          }
          EXPECT_EQ(got[i].record.dateText, want[i].record.dateText) << where;
        }
        shown += static_cast<int>(want.size());
      }
    }
  }
  EXPECT_GT(shown, 1000);
}

// An entry record that points outside its catalog, or where the system
// refuses the read, is never read: the cursor stops with the step and the
// error, and tells an index that points outside from a failing system.
TEST(IndexCursorTest, AnEntryOutsideTheCatalogStopsThePass) {
  const std::string catalog = test::CrLf({
      "[70000,1001]    Lib:  1",
      "ATO68B.EXE/Bin  Bytes: 133248, Count: 3909, 26-Oct-91",
      "",
      "  Title   : AUTOSIG",
      "  Keywords: ATO AUTOSIG",
  });
  const auto size = static_cast<int32_t>(catalog.size());
  struct Case {
    const char* what;
    int32_t offset;
    int16_t length;
    CursorStep step;
    EntryRead outcome;
    EntryReadStep at;
  };
  const std::vector<Case> cases = {
      {"inside", 0, static_cast<int16_t>(size), CursorStep::kEntry, EntryRead::kRead, {}},
      {"2 bytes past the end",
       0,
       static_cast<int16_t>(size + 2),
       CursorStep::kEntry,
       EntryRead::kRead,
       {}},
      {"offset past the end", size + 1, 10, CursorStep::kFailed, EntryRead::kOutsideCatalog,
       EntryReadStep::kSeek},
      {"negative offset", -5, 10, CursorStep::kFailed, EntryRead::kOutsideCatalog,
       EntryReadStep::kSeek},
      {"3 bytes past the end", 0, static_cast<int16_t>(size + 3), CursorStep::kFailed,
       EntryRead::kOutsideCatalog, EntryReadStep::kRead},
      {"shorter than a line end", 0, 1, CursorStep::kFailed, EntryRead::kOutsideCatalog,
       EntryReadStep::kRead},
  };
  const SearchSpec viewAll;
  for (const Case& c : cases) {
    Indexed t(catalog);
    IndexEntry entry = DecodeIndexEntry(t.index.Record(1));
    entry.entryOffset = c.offset;
    entry.entryLength = c.length;
    t.index.Store(1, EncodeIndexEntry(entry));
    InputFile file;
    ASSERT_EQ(t.platform.OpenInput("T.CAT", file), dos::kOk);
    IndexCursor cursor(t.index, std::move(file), "T", viewAll, [] { return true; });
    EXPECT_EQ(cursor.Next(), c.step) << c.what;
    EXPECT_EQ(cursor.failure().outcome, c.outcome) << c.what;
    if (c.step == CursorStep::kFailed) {
      EXPECT_EQ(cursor.failure().step, c.at) << c.what;
      EXPECT_EQ(cursor.failure().err, dos::kInputPastEnd) << c.what;
      EXPECT_FALSE(cursor.ReadFailed()) << c.what;
    } else {
      EXPECT_EQ(cursor.entry().record.Slot(4).substr(0, 19), "  Title   : AUTOSIG") << c.what;
      EXPECT_EQ(cursor.Next(), CursorStep::kEnd) << c.what;
    }
  }
}

}  // namespace
}  // namespace librix
