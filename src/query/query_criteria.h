// Which entries a librix-query search selects: every criterion by the
// interactive search's own rule, the keyword continuation lines on request,
// and the selection turned round by -v.
#pragma once

#include <string>
#include <vector>

#include "catalog/catalog_record.h"
#include "query/query_options.h"

namespace librix {

// Whether the finished, decorated entry is selected. `entryLines` are its own
// lines in full; they are read only for the keyword continuation lines.
bool SelectsEntry(const QueryCriteria& criteria, const CatalogRecord& record,
                  const std::vector<std::string>& entryLines);

// The slot whose line alone decides a criterion of `searchField` once it is
// stored, before the decoration; 0 when none does.
int CriterionSlot(int16_t searchField);

// Whether the line just stored into slot `storedSlot` already decides that
// the entry is not selected, so that the rest of it need not be kept: a
// criterion whose test reads that slot alone, and fails.
bool RejectedAtSlot(const QueryCriteria& criteria, int storedSlot, const CatalogRecord& record);

}  // namespace librix
