// Marking entries and the marked-items files "RIDEDIZU.DES" (the entries'
// full text in marking order), "RIDEDIZU.TXT" (one sorted header line per
// item, with estimates and totals) and "RIDEDIZU.CUR" (the sorted 64-byte
// records). A run replaces the three files only when it ends with marked
// items and without an error, and then all at once at its end. A run whose
// marks cannot go there (an error, a directory that refuses them) writes
// them to a directory of their own under the state directory instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "marks/marked_items.h"
#include "rates/rate_table.h"
#include "run/services.h"

namespace librix {

// Start-up: empties the store, composes the title of the output files from
// the time the run started and begins page 1 of the description file.
void StartMarkFiles(Platform& platform, MarksState& marks, const LocalTime& startTime);
int MarkedCount(const MarksState& marks);
// The names of the three files, which only the end-of-run step replaces
// together (and which start-up's recovery may put back).
std::vector<std::string> ReportSetNames();
// F2 at a shown entry: stores the item with its estimate, appends the entry
// to the description file and confirms on row 7 (or warns at the limit).
// The estimate is the working rate's.
void MarkEntry(Services& run, MarksState& marks, const CurrentRate& rate,
               const CatalogRecord& shown, std::string_view catalogBase);
// The end line of the description file; hands over its bytes.
std::string CloseDescriptionFile(MarksState& marks);
// The items in their current order as 64-byte records.
std::string SaveMarkedItems(const MarksState& marks);
// End of a run with marks: the description file, the header list and the
// store replace the earlier files as one set, or none of them does. A
// failure is recorded with program location 5, and the files go to the
// state directory. False after that failure.
bool FinishMarkFiles(Services& run, MarksState& marks);
// The print options after the " Items saved." line.
void ShowPrintOptions(Services& run, const MarksState& marks);
// One text file to the printer, as its lines are read back.
void PrintFile(Services& run, std::string_view name);
// A run ended by a signal: the marked-items files are written without any screen.
void FinishMarkFilesQuietly(Services& run, MarksState& marks);
// The end of every run: marks that an error kept from the end-of-run step
// are written to the state directory (marks.keptIn or lostBecause say how
// that went).
void KeepUnsavedMarks(Platform& platform, MarksState& marks);

}  // namespace librix
