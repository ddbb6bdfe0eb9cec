// Marking entries and the marked-items files.
#pragma once

#include <string_view>

#include "catalog/catalog_record.h"
#include "shell/context.h"

namespace librix {

// Start-up: empties the store and composes the title of the output files.
void StartMarkFiles(Context& ctx);
int MarkedCount(const Context& ctx);
// F2 at a shown entry: stores the item with its estimate, appends the entry
// to the description file and confirms on row 7 (or warns at the limit).
void MarkEntry(Context& ctx, const CatalogRecord& shown, std::string_view catalogBase);
// End of a run with marks: the description file, the header list and the store.
void FinishMarkFiles(Context& ctx);
// The print options after the " Items saved." line.
void ShowPrintOptions(Context& ctx);
// A run ended by a signal: the marked-items files are written without any screen.
void FinishMarkFilesQuietly(Context& ctx);

}  // namespace librix
