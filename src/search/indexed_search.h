// The search through a catalog's index: the index in memory is tested entry
// by entry, and only an entry that is shown is read from the catalog.
#pragma once

#include <array>
#include <string>

#include "catalog/catalog_record.h"
#include "catalog/index.h"
#include "platform/platform.h"
#include "search/browse.h"

namespace librix {

// Fills the record from entry `i` of the loaded index without touching the
// catalog: the user-ID, file-name and keyword fields, size and count in the
// file line's columns, the figures, the decoration. Slots 1 and 2 as they
// then stand are copied into `kept`.
void PrepareIndexedEntry(const CatalogVisit& visit, std::string_view indexRecord,
                         CatalogRecord& record, std::array<std::string, 2>& kept);

// How ReadEntryText ended.
enum class EntryRead {
  kRead,
  kOutsideCatalog,  // the record points outside the catalog: "Input past end"
  kFailed,          // the system refused a seek or a read
};

// The entry's text from the open catalog into the record's slots: one
// positioned read of its bytes without the line end of its last line
// (ProgramLoc 8, then 9). Slots 1 and 2 become the kept lines, line 2 with the
// catalog's own file name (without its transfer type) and date. An entry that
// lies outside the catalog is reported as "Input past end" and nothing is
// stored.
EntryRead ReadEntryText(Context& ctx, InputFile& catalog, const IndexEntry& entry,
                        const std::array<std::string, 2>& kept, CatalogRecord& record);

}  // namespace librix
