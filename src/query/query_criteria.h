// Which entries a librix-query search selects: every criterion by the
// interactive search's own rule or by the rule of its kind of librix-query
// alone, compared as -i and -w ask, the keyword continuation lines on
// request, and the selection turned round by -v.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "query/query_options.h"

namespace librix {

// Whether the finished, decorated entry is selected. `entryLines` are its own
// lines in full: the kinds that read the lines whole, -e and the keyword
// continuation lines read them.
bool SelectsEntry(const QueryCriteria& criteria, const CatalogRecord& record,
                  const std::vector<std::string>& entryLines);

// Whether the line just stored into slot `storedSlot` already decides that
// the entry is not selected, so that the rest of it need not be kept: a
// criterion whose test reads that slot alone, and fails.
bool RejectedAtSlot(const QueryCriteria& criteria, int storedSlot, const CatalogRecord& record);

// The longest text that the bytes of every selected entry of the catalog
// `catalogBase` must hold, so that an entry without it can be passed over
// before its lines are cut; empty when there is none (-v, a text that folding
// or the decoration could find elsewhere, several -e texts).
std::string_view TextEverySelectedEntryHolds(const QueryCriteria& criteria,
                                             std::string_view catalogBase);

}  // namespace librix
