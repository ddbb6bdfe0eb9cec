// The matching rules: whether the entry in a CatalogRecord satisfies a
// search, as its kind (search_kinds.h) reads the entry, and what a sequential
// pass asks of the cursor for it. One criterion per search: a text that must
// occur in one line, or one threshold. The text is compared byte for byte:
// the search text is upper case and so finds only upper-case letters of the
// catalog.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "catalog/catalog_record.h"
#include "catalog/entry_cursor.h"
#include "catalog/field_search.h"
#include "catalog/search_kinds.h"
#include "catalog/search_spec.h"

namespace librix {

// Tested after DecorateEntry, so slots 1 and 2 hold the library label, the
// catalog name, the average and the weeks as they will be shown: a User ID
// search also finds its text there. False for a kind that reads the entry's
// lines whole (its Reach), which the record does not hold: its taker decides.
bool EntryMatches(const SearchSpec& spec, const CatalogRecord& record);

// The slot whose line alone decides the test of `searchField`, in columns
// that DecorateEntry leaves alone, so that EntryMatches can be asked as soon
// as that line is stored, before the decoration (the kind's deciding slot);
// 0 for a search that no one line decides.
int DecidingSlot(int16_t searchField);

// Whether an entry of the catalog `catalogBase` can meet the text search
// `spec` only if its bytes hold the search text: a kind that reads columns
// the decoration leaves alone always, one that reads decorated columns when
// none of them can be part of a place of the text. False for a threshold or
// View All, and for a text that ends in a blank. `folded`: the text's
// letters were folded, and the bytes must hold it in either case.
bool TextOnlyInLines(const SearchSpec& spec, std::string_view catalogBase, bool folded = false);

// The pass of a sequential search for `spec` (which must outlive it) over
// the catalog `catalogBase`: every slot, since a shown entry needs them all;
// while `testsEach()` (the search tests every entry rather than showing the
// next one), an entry turned down as soon as the line that decides its test
// is stored, and with `textFirst` passed over unread when its bytes do not
// hold the text that it needs (TextOnlyInLines).
CursorOptions SequentialPassOptions(const SearchSpec& spec, std::string_view catalogBase,
                                    std::function<bool()> testsEach, bool textFirst);

}  // namespace librix
