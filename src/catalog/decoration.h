// What both searches write into an entry before they test and show it: the
// library label, the catalog's name, the average downloads per week and the
// weeks old, in place in slots 1 and 2, at the columns entry_layout.h gives.
// A slot always stays 79 characters long.
#pragma once

#include <string_view>

#include "catalog/catalog_record.h"

namespace librix {

// Limits both figures to 32,767, then writes "Lib:", the catalog's base name
// (cut to its 8 columns), "Avg/Wk:" with the average and "Wks:" with the weeks.
void DecorateEntry(std::string_view catalogBase, CatalogRecord& record);

// Whether `text` could be found in slot `slot` (1 or 2) of a decorated
// entry of the catalog `catalogBase` at a place that takes in a column the
// decoration writes, whatever the entry's own line and figures: false means
// that every place it is found at lies in the line as read. `folded`: the
// text's letters were folded and stand for either case.
bool DecorationCanHold(std::string_view text, int slot, std::string_view catalogBase,
                       bool folded = false);

// The average per week of an entry read from the catalog: its download count
// over its weeks old.
void ComputeAverage(CatalogRecord& record);

}  // namespace librix
