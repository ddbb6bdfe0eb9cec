// One pass of librix-query over one catalog: the engine's line cursor,
// decoration and matching, as the interactive search has them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog_record.h"
#include "catalog/catalog_slot.h"
#include "catalog/search_spec.h"
#include "platform/platform.h"

namespace librix {

// A matching entry: its decorated record and its own lines in full.
using MatchHandler =
    std::function<void(const CatalogRecord& record, const std::vector<std::string>& entryLines)>;

// Searches the catalog `slot` (its file name, base name and day number set)
// of `platform`'s directory for the entries that meet every criterion.
// Returns "" when the file was read as a catalog, otherwise the reason it was
// not ("not a catalog: ...").
std::string QueryCatalog(Platform& platform, const CatalogSlot& slot,
                         const std::vector<SearchSpec>& criteria, const MatchHandler& onMatch);

}  // namespace librix
