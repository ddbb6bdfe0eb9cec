#include "query/query_criteria.h"

#include "catalog/matching.h"
#include "catalog/search_kinds.h"
#include "catalog/text_rule.h"
#include "query/entry_fields.h"

namespace librix {
namespace {

// A text kind of librix's own in the columns of its slot: byte for byte by
// the interactive search's rule, or by the rule -i and -w give.
bool HoldsInSlot(const QueryCriteria& criteria, const SearchSpec& spec, const SearchKind& kind,
                 const CatalogRecord& record) {
  if (criteria.rule.Plain()) return EntryMatches(spec, record);
  return TextFound(spec.SearchText, kind.span.Of(record.Slot(kind.slot)), criteria.rule);
}

bool InSomeLine(std::string_view text, const std::vector<std::string>& lines, TextRule rule) {
  for (const std::string& line : lines) {
    if (TextFound(text, line, rule)) return true;
  }
  return false;
}

bool MeetsCriterion(const QueryCriteria& criteria, const SearchSpec& spec,
                    const CatalogRecord& record, const std::vector<std::string>& entryLines) {
  const SearchKind* kind = FindSearchKind(spec.SearchField);
  if (kind == nullptr) return false;
  if (kind->test != KindTest::kText) return EntryMatches(spec, record);
  const std::string_view text = spec.SearchText;
  const TextRule rule = criteria.rule;
  switch (kind->reach) {
    case Reach::kSlot: {
      if (HoldsInSlot(criteria, spec, *kind, record)) return true;
      // The interactive search reads the first keyword line only; the
      // continuation lines are tested as that line is, in their first 79 columns.
      if (spec.SearchField != field::kKeyword || !criteria.allKeywordLines) return false;
      const size_t count = KeywordContinuationCount(entryLines);
      for (size_t j = 0; j < count; ++j) {
        const std::string_view line = entryLines[layout::kFirstContinuationLine - 1 + j];
        if (TextFound(text, line.substr(0, kSlotWidth), rule)) return true;
      }
      return false;
    }
    case Reach::kTitle:
      return TextFound(text, TitleOf(entryLines), rule);
    case Reach::kDescription:
      for (size_t k = DescriptionStart(entryLines); k <= entryLines.size(); ++k) {
        if (TextFound(text, DescriptionText(entryLines[k - 1]), rule)) return true;
      }
      return false;
    case Reach::kEveryLine:
      return InSomeLine(text, entryLines, rule);
  }
  return false;
}

bool MeetsAll(const QueryCriteria& criteria, const CatalogRecord& record,
              const std::vector<std::string>& entryLines) {
  for (const SearchSpec& spec : criteria.specs) {
    if (!MeetsCriterion(criteria, spec, record, entryLines)) return false;
  }
  if (criteria.anyTexts.empty()) return true;
  for (const std::string& text : criteria.anyTexts) {
    if (InSomeLine(text, entryLines, criteria.rule)) return true;
  }
  return false;
}

// The longest piece of `text` that folding leaves as it is, without the
// blanks at its end (a text that ends in a blank may be the padding's).
std::string_view LongestKeptRun(std::string_view text) {
  std::string_view longest;
  for (size_t from = 0; from < text.size();) {
    size_t to = from;
    while (to < text.size() && FoldingKeeps(text.substr(to, 1))) ++to;
    std::string_view run = text.substr(from, to - from);
    while (!run.empty() && run.back() == ' ') run.remove_suffix(1);
    if (run.size() > longest.size()) longest = run;
    from = to + 1;
  }
  return longest;
}

}  // namespace

bool SelectsEntry(const QueryCriteria& criteria, const CatalogRecord& record,
                  const std::vector<std::string>& entryLines) {
  return MeetsAll(criteria, record, entryLines) != criteria.invert;
}

bool RejectedAtSlot(const QueryCriteria& criteria, int storedSlot, const CatalogRecord& record) {
  // Turned round, a failed criterion selects the entry, whose lines are then all needed.
  if (criteria.invert) return false;
  for (const SearchSpec& spec : criteria.specs) {
    if (spec.SearchField == field::kKeyword && criteria.allKeywordLines) continue;
    const SearchKind* kind = FindSearchKind(spec.SearchField);
    if (kind == nullptr || kind->decidingSlot == 0 || kind->decidingSlot != storedSlot) continue;
    if (!HoldsInSlot(criteria, spec, *kind, record)) return true;
  }
  return false;
}

std::string_view TextEverySelectedEntryHolds(const QueryCriteria& criteria,
                                             std::string_view catalogBase) {
  if (criteria.invert) return {};
  std::string_view best;
  const auto consider = [&](int16_t searchField, std::string_view text) {
    // Folded, a text is found in bytes that do not hold it; its longest run
    // of bytes that folding keeps is found exactly where the whole is.
    if (criteria.rule.ignoreCase) text = LongestKeptRun(text);
    if (text.size() <= best.size()) return;
    if (TextOnlyInLines(SearchSpec{searchField, std::string(text)}, catalogBase)) best = text;
  };
  for (const SearchSpec& spec : criteria.specs) consider(spec.SearchField, spec.SearchText);
  // One -e text is a criterion of its own; of several, any one may be the one found.
  if (criteria.anyTexts.size() == 1) consider(field::kAnyLine, criteria.anyTexts[0]);
  return best;
}

}  // namespace librix
