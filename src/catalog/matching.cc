/*
 * Looks up the kind of a search and applies its one test to a record: a text sought in one slot's
 * columns, or a figure read from a slot and compared with a threshold. SequentialPassOptions hands
 * the same rules to the cursor as shortcuts, so that EntryMatches can run once the deciding slot
 * is stored, and raw bytes can be tested before that. An unknown kind matches nothing and gets no
 * shortcut.
 */
#include "catalog/matching.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "catalog/dates.h"
#include "catalog/decoration.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

bool Occurs(std::string_view text, std::string_view in) { return TextOccurs(text, in); }

// The weeks a decorated file line shows, limited as the display limits them.
int32_t WeeksIn(std::string_view fileLine) {
  return std::min(ReadNumber(layout::kFigure.Of(fileLine)), kShownLimit);
}

}  // namespace

int DecidingSlot(int16_t searchField) {
  const SearchKind* kind = FindSearchKind(searchField);
  return kind != nullptr ? kind->decidingSlot : 0;
}

bool TextOnlyInLines(const SearchSpec& spec, std::string_view catalogBase, bool folded) {
  const std::string_view text = spec.SearchText;
  // Slots are padded with blanks that the file's bytes lack: "ABC " can match a slot whose line
  // ends in "ABC", though a line end follows the C in the buffer.
  if (text.empty() || text.back() == ' ') return false;
  const SearchKind* kind = FindSearchKind(spec.SearchField);
  if (kind == nullptr || kind->test != KindTest::kText) return false;
  return !kind->decorated || !DecorationCanHold(text, kind->slot, catalogBase, folded);
}

CursorOptions SequentialPassOptions(const SearchSpec& spec, std::string_view catalogBase,
                                    std::function<bool()> testsEach, bool textFirst) {
  CursorOptions options;
  const int deciding = DecidingSlot(spec.SearchField);
  if (deciding != 0) {
    options.askSlots = 1u << deciding;
    // Copies testsEach, since the raw filter below may still need it; only that last use may move
    // it.
    options.reject = [&spec, testsEach](const CatalogRecord& record, int) {
      return testsEach() && !EntryMatches(spec, record);
    };
  }
  if (textFirst && TextOnlyInLines(spec, catalogBase)) {
    options.raw.text = spec.SearchText;
    options.raw.need = [testsEach = std::move(testsEach)] {
      return testsEach() ? RawNeed::kText : RawNeed::kAll;
    };
  }
  return options;
}

bool EntryMatches(const SearchSpec& spec, const CatalogRecord& record) {
  const SearchKind* kind = FindSearchKind(spec.SearchField);
  if (kind == nullptr) return false;
  const std::string_view text = spec.SearchText;
  switch (kind->test) {
    case KindTest::kEvery:
      return true;
    case KindTest::kText:
      // The record's slots cannot answer a kind that reads the lines whole.
      if (kind->reach != Reach::kSlot) return false;
      return Occurs(text, kind->span.Of(record.Slot(kind->slot)));
    case KindTest::kAtMost:
    case KindTest::kAtLeast:
      break;
  }
  // Only the two threshold tests get here. A text without digits reads as 0.
  const int32_t threshold = ReadNumber(text);
  const std::string_view line = record.Slot(kind->slot);
  int32_t figure = 0;
  bool sixteenBits = false;
  switch (kind->figure) {
    case Figure::kAverage:
      figure =
          std::min(AveragePerWeek(ReadNumber(layout::kCount.Of(line)), WeeksIn(line)), kShownLimit);
      sixteenBits = true;
      break;
    case Figure::kWeeks:
      figure = WeeksIn(line);
      sixteenBits = true;
      break;
    case Figure::kCount:
    case Figure::kSize:
      figure = ReadNumber(kind->span.Of(line));
      break;
    case Figure::kNone:
      return false;
  }
  // The 16-bit threshold of the average and weeks: numbers beyond either
  // end of 16 bits are held at that end, so the comparisons stay signed.
  const int32_t limit =
      sixteenBits ? std::clamp<int32_t>(threshold, -32768, kShownLimit) : threshold;
  // Both sides stop at the same upper limit: at least 40000 weeks becomes at least kShownLimit,
  // which an entry held at that limit still meets.
  return kind->test == KindTest::kAtMost ? figure <= limit : figure >= limit;
}

}  // namespace librix
