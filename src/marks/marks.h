// Marking entries and the marked-items files "RIDEDIZU.DES" (the entries'
// full text in marking order), "RIDEDIZU.TXT" (one sorted header line per
// item, with estimates and totals) and "RIDEDIZU.CUR" (the sorted 64-byte
// records). A run replaces the three files only when it ends with marked
// items and without an error, and then all at once at its end.
#pragma once

#include <string_view>

#include "catalog/catalog_record.h"
#include "run/context.h"

namespace librix {

// Start-up: empties the store, composes the title of the output files from
// the time the run started and begins page 1 of the description file.
void StartMarkFiles(Context& ctx, const LocalTime& startTime);
int MarkedCount(const Context& ctx);
// F2 at a shown entry: stores the item with its estimate, appends the entry
// to the description file and confirms on row 7 (or warns at the limit).
void MarkEntry(Context& ctx, const CatalogRecord& shown, std::string_view catalogBase);
// The end line of the description file; hands over the file, not yet
// committed. The result is the first error met while writing it.
DosError CloseDescriptionFile(Context& ctx, OutputFile& staged);
// The items in their current order as 64-byte records, not yet committed.
DosError SaveMarkedItems(Context& ctx, OutputFile& staged);
// End of a run with marks: the description file, the header list and the
// store, replacing the earlier files only when all three are ready. A failure
// is reported with program location 5.
void FinishMarkFiles(Context& ctx);
// The print options after the " Items saved." line.
void ShowPrintOptions(Context& ctx);
// One text file to the printer, as its lines are read back.
void PrintFile(Context& ctx, std::string_view name);
// A run ended by a signal: the marked-items files are written without any screen.
void FinishMarkFilesQuietly(Context& ctx);
// The end of every run: the output not committed by then is thrown away, so
// that no temporary file outlives the run.
void DiscardMarkFiles(Context& ctx);

}  // namespace librix
