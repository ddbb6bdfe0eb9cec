// Which entries a librix-query search selects: every criterion by the
// interactive search's own rule or by the rule of its kind of librix-query
// alone, compared as -i and -w ask, the keyword continuation lines on
// request, and the selection turned round by -v.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "catalog/search_kinds.h"
#include "query/entry_fields.h"
#include "query/query_options.h"

namespace librix {

// Whether the finished, decorated entry is selected. `entryLines` are its own
// lines in full: the kinds that read the lines whole, -e and the keyword
// continuation lines read them.
bool SelectsEntry(const QueryCriteria& criteria, const CatalogRecord& record,
                  const std::vector<std::string>& entryLines);

// The same answer for an entry whose lines go by one at a time, from its
// first (a long entry read back from its temporary file), none of them held:
// each criterion that reads lines is tested on each line as it comes.
class LineByLineSelection {
 public:
  LineByLineSelection(const QueryCriteria& criteria, const CatalogRecord& record);
  void Take(std::string_view line);
  // Whether every further line would leave the answer as it is.
  bool Decided() const { return failed_ || (unmet_ == 0 && anyMet_); }
  bool Selected() const;

 private:
  const QueryCriteria& criteria_;
  std::vector<const SearchKind*> kinds_;  // each of criteria.specs
  std::vector<bool> met_;
  size_t unmet_ = 0;
  bool failed_ = false;  // a criterion no line can meet has failed
  bool anyMet_ = false;  // one of criteria.anyTexts, or there are none
  EntryLinePlaces places_;
};

// The slot whose line alone decides a criterion of `searchField` once it is
// stored, before the decoration (the kind's deciding slot, or a threshold's
// on columns the decoration leaves alone); 0 when none does.
int CriterionSlot(int16_t searchField);

// Whether the criteria read an entry's own lines beyond its slots (the kinds
// that read lines whole, -e, the keyword continuation lines).
bool CriteriaReadLines(const QueryCriteria& criteria);

// Whether the line just stored into slot `storedSlot` already decides that
// the entry is not selected, so that the rest of it need not be kept: a
// criterion whose test reads that slot alone, and fails.
bool RejectedAtSlot(const QueryCriteria& criteria, int storedSlot, const CatalogRecord& record);

// A text that the bytes of every entry of the catalog `catalogBase` that
// meets the criteria must hold (whatever -v says: with -v, an entry without
// it is selected), so that an entry without it can be passed over before its
// lines are cut: the longest such text, empty when there is none (a text the
// decoration could hold, several -e texts). With -i, a text that folding
// changes is its folded form, to be found in either case.
struct RawText {
  std::string_view text;
  bool ignoreCase = false;
};
RawText TextEveryMeetingEntryHolds(const QueryCriteria& criteria, std::string_view catalogBase);

}  // namespace librix
