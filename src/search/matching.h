// Whether the entry in a CatalogRecord satisfies the search last specified.
// One criterion per search: a text that must occur in one line, or one
// threshold. The text is compared byte for byte: the search text is upper
// case and so finds only upper-case letters of the catalog.
#pragma once

#include <string_view>

#include "catalog/catalog_record.h"
#include "search/search_spec.h"

namespace librix {

// Search fields, numbered as the SEARCH OPTIONS menu has them.
namespace field {
constexpr int16_t kViewAll = 1, kKeyword = 2, kFileName = 3, kUserId = 4, kLibrary = 5,
                  kContinueSame = 6, kQuit = 7, kSeparator = 8, kAvgAtMost = 9,
                  kAvgAtLeast = 10, kCountAtMost = 11, kCountAtLeast = 12, kWeeksAtMost = 13,
                  kWeeksAtLeast = 14, kSizeAtMost = 15, kSizeAtLeast = 16;
}  // namespace field

// Tested after DecorateEntry, so slots 1 and 2 hold the library label, the
// catalog name, the average and the weeks as they will be shown: a User ID
// search also finds its text there.
bool EntryMatches(const SearchSpec& spec, const CatalogRecord& record);

// Whether `text` occurs in `in`, byte for byte (as std::string_view::find).
bool TextOccurs(std::string_view text, std::string_view in);

// Whether the test of `searchField` reads only columns that DecorateEntry
// leaves alone (the keywords, the library column, or nothing), so that
// EntryMatches answers the same before the decoration as after it.
bool MatchesWithoutDecoration(int16_t searchField);

}  // namespace librix
