#include "query/query_criteria.h"

#include "catalog/entry_layout.h"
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

}  // namespace

int CriterionSlot(int16_t searchField) {
  const SearchKind* kind = FindSearchKind(searchField);
  if (kind == nullptr) return 0;
  if (kind->decidingSlot != 0) return kind->decidingSlot;
  // A threshold on columns the decoration leaves alone reads its line only.
  if (kind->decorated || (kind->test != KindTest::kAtMost && kind->test != KindTest::kAtLeast)) {
    return 0;
  }
  return kind->slot;
}

bool CriteriaReadLines(const QueryCriteria& criteria) {
  if (!criteria.anyTexts.empty()) return true;
  for (const SearchSpec& spec : criteria.specs) {
    const SearchKind* kind = FindSearchKind(spec.SearchField);
    if (kind == nullptr || kind->test != KindTest::kText) continue;
    if (kind->reach != Reach::kSlot) return true;
    if (spec.SearchField == field::kKeyword && criteria.allKeywordLines) return true;
  }
  return false;
}

bool SelectsEntry(const QueryCriteria& criteria, const CatalogRecord& record,
                  const std::vector<std::string>& entryLines) {
  return MeetsAll(criteria, record, entryLines) != criteria.invert;
}

LineByLineSelection::LineByLineSelection(const QueryCriteria& criteria, const CatalogRecord& record)
    : criteria_(criteria), met_(criteria.specs.size()), anyMet_(criteria.anyTexts.empty()) {
  // What the slots decide is decided here; the rest waits for the lines
  // (no line of its own: the entry's lines as none).
  static const std::vector<std::string> kNoLines;
  kinds_.reserve(met_.size());
  for (size_t i = 0; i < met_.size(); ++i) {
    const SearchSpec& spec = criteria.specs[i];
    const SearchKind* kind = kinds_.emplace_back(FindSearchKind(spec.SearchField));
    const bool readsLines = kind != nullptr && kind->test == KindTest::kText &&
                            (kind->reach != Reach::kSlot ||
                             (spec.SearchField == field::kKeyword && criteria.allKeywordLines));
    if (readsLines) {
      met_[i] = kind->reach == Reach::kSlot && HoldsInSlot(criteria, spec, *kind, record);
    } else {
      met_[i] = MeetsCriterion(criteria, spec, record, kNoLines);
      // No line can meet it now: the entry fails, whatever its lines hold.
      if (!met_[i]) failed_ = true;
    }
    if (!met_[i]) ++unmet_;
  }
}

void LineByLineSelection::Take(std::string_view line) {
  const EntryLinePlaces::Place place = places_.Next(line);
  const size_t k = places_.line();
  if (Decided()) return;
  const TextRule rule = criteria_.rule;
  for (size_t i = 0; i < met_.size(); ++i) {
    if (met_[i]) continue;
    const SearchSpec& spec = criteria_.specs[i];
    const SearchKind* kind = kinds_[i];
    if (kind == nullptr || kind->test != KindTest::kText) continue;
    const std::string_view text = spec.SearchText;
    bool holds = false;
    switch (kind->reach) {
      case Reach::kSlot:
        holds = place == EntryLinePlaces::Place::kContinuation &&
                spec.SearchField == field::kKeyword && criteria_.allKeywordLines &&
                TextFound(text, line.substr(0, kSlotWidth), rule);
        break;
      case Reach::kTitle:
        holds =
            k == static_cast<size_t>(layout::kTitleLine) && TextFound(text, TitleText(line), rule);
        break;
      case Reach::kDescription:
        holds = place == EntryLinePlaces::Place::kDescription &&
                TextFound(text, DescriptionText(line), rule);
        break;
      case Reach::kEveryLine:
        holds = TextFound(text, line, rule);
        break;
    }
    if (holds) {
      met_[i] = true;
      --unmet_;
    }
  }
  for (size_t j = 0; !anyMet_ && j < criteria_.anyTexts.size(); ++j) {
    anyMet_ = TextFound(criteria_.anyTexts[j], line, rule);
  }
}

bool LineByLineSelection::Selected() const {
  size_t unmet = unmet_;
  // An entry without a title line has an empty title.
  if (places_.line() < static_cast<size_t>(layout::kTitleLine)) {
    for (size_t i = 0; i < met_.size(); ++i) {
      const SearchKind* kind = kinds_[i];
      if (!met_[i] && kind != nullptr && kind->test == KindTest::kText &&
          kind->reach == Reach::kTitle &&
          TextFound(criteria_.specs[i].SearchText, "", criteria_.rule)) {
        --unmet;
      }
    }
  }
  return (!failed_ && unmet == 0 && anyMet_) != criteria_.invert;
}

bool RejectedAtSlot(const QueryCriteria& criteria, int storedSlot, const CatalogRecord& record) {
  // Turned round, a failed criterion selects the entry, whose lines are then all needed.
  if (criteria.invert) return false;
  for (const SearchSpec& spec : criteria.specs) {
    if (spec.SearchField == field::kKeyword && criteria.allKeywordLines) continue;
    const SearchKind* kind = FindSearchKind(spec.SearchField);
    const int deciding = CriterionSlot(spec.SearchField);
    if (kind == nullptr || deciding == 0 || deciding != storedSlot) continue;
    const bool holds = kind->test == KindTest::kText ? HoldsInSlot(criteria, spec, *kind, record)
                                                     : EntryMatches(spec, record);
    if (!holds) return true;
  }
  return false;
}

RawText TextEveryMeetingEntryHolds(const QueryCriteria& criteria, std::string_view catalogBase) {
  RawText best;
  const auto consider = [&](int16_t searchField, std::string_view text) {
    // With -i, a text that folding changes is looked for in either case.
    const bool folded = criteria.rule.ignoreCase && !FoldingKeeps(text);
    // The longer text filters better; of two as long, the exact one is faster.
    if (text.size() < best.text.size() ||
        (text.size() == best.text.size() && (folded || !best.ignoreCase))) {
      return;
    }
    if (TextOnlyInLines(SearchSpec{searchField, std::string(text)}, catalogBase, folded)) {
      best = {text, folded};
    }
  };
  for (const SearchSpec& spec : criteria.specs) consider(spec.SearchField, spec.SearchText);
  // One -e text is a criterion of its own; of several, any one may be the one found.
  if (criteria.anyTexts.size() == 1) consider(field::kAnyLine, criteria.anyTexts[0]);
  return best;
}

}  // namespace librix
