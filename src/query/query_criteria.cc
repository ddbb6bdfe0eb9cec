#include "query/query_criteria.h"

#include <string_view>

#include "catalog/matching.h"
#include "catalog/search_kinds.h"
#include "query/entry_fields.h"

namespace librix {
namespace {

// The criterion by the interactive search's rule, which reads the first
// keyword line only; the continuation lines are tested as that line is, in
// their first 79 columns.
bool MeetsCriterion(const QueryCriteria& criteria, const SearchSpec& spec,
                    const CatalogRecord& record, const std::vector<std::string>& entryLines) {
  if (EntryMatches(spec, record)) return true;
  if (spec.SearchField != field::kKeyword || !criteria.allKeywordLines) return false;
  for (std::string_view line : KeywordContinuations(entryLines)) {
    if (TextOccurs(spec.SearchText, line.substr(0, kSlotWidth))) return true;
  }
  return false;
}

}  // namespace

int CriterionSlot(int16_t searchField) {
  if (const int deciding = DecidingSlot(searchField)) return deciding;
  // A threshold on columns the decoration leaves alone reads its line only.
  const SearchKind* kind = FindSearchKind(searchField);
  if (kind == nullptr || kind->decorated || kind->test == KindTest::kEvery) return 0;
  return kind->slot;
}

bool SelectsEntry(const QueryCriteria& criteria, const CatalogRecord& record,
                  const std::vector<std::string>& entryLines) {
  bool meets = true;
  for (const SearchSpec& spec : criteria.specs) {
    if (!MeetsCriterion(criteria, spec, record, entryLines)) {
      meets = false;
      break;
    }
  }
  return meets != criteria.invert;
}

bool RejectedAtSlot(const QueryCriteria& criteria, int storedSlot, const CatalogRecord& record) {
  // Turned round, a failed criterion selects the entry, whose lines are then all needed.
  if (criteria.invert) return false;
  for (const SearchSpec& spec : criteria.specs) {
    if (spec.SearchField == field::kKeyword && criteria.allKeywordLines) continue;
    const int deciding = CriterionSlot(spec.SearchField);
    if (deciding != 0 && storedSlot == deciding && !EntryMatches(spec, record)) return true;
  }
  return false;
}

}  // namespace librix
