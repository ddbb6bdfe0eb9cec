/*
 * Paints one matching entry, waits for a key and turns that key into a BrowseOutcome. ShowEntry
 * hands the leaving key to HandleBrowseKey, and GoesOn then either sets the visit's mode for the
 * next entry or reports a stop.
 */
#include "search/browse.h"

#include "catalog/line_cursor.h"
#include "marks/marks.h"
#include "run/screen_texts.h"
#include "search/function_keys.h"

namespace librix {

BrowseOutcome ShowEntry(Context& ctx, CatalogVisit& visit, CatalogRecord& record) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  for (int k = 1; k <= kEntrySlots; ++k) s.PrintAt(record.Slot(k), 8 + k, 1, a.NormalAttr);
  if (!visit.indexed) s.PrintAt(kRuleLine, 23, 1, a.BrightAttr);
  s.PrintAt(KeyLine, 25, 1, a.BrightAttr);
  KeyCode key;
  // WaitKey drops keys typed ahead, so a key pressed before the entry was painted cannot dismiss
  // it.
  while ((key = s.WaitKey()) == keys::F2) {
    MarkEntry(ctx, ctx.marks, ctx.currentRate, record, visit.catalog.baseName);
  }
  s.ClearWindow(7, 60, 7, 80, a.NormalAttr);
  // Slots and rows are emptied together, so a shorter next entry keeps no lines of this one.
  if (visit.indexed) {
    ClearSlots(record);
    s.ClearWindow(9, 1, 22, 80, a.NormalAttr);
  }
  return HandleBrowseKey(ctx, key);
}

BrowseOutcome HandleBrowseKey(Context& ctx, KeyCode key) {
  if (const std::optional<Leave> leave = TakeFunctionKey(ctx, key)) {
    return *leave == Leave::kExitRun ? BrowseOutcome::kExitRun : BrowseOutcome::kMainMenu;
  }
  switch (key) {
    case keys::Esc:
      return BrowseOutcome::kBackToOptions;
    case keys::Home:
      return BrowseOutcome::kRestart;
    case keys::F3:
      return BrowseOutcome::kNextMatching;
    default:
      return BrowseOutcome::kNextUntested;
  }
}

bool GoesOn(BrowseOutcome outcome, CatalogVisit& visit) {
  switch (outcome) {
    case BrowseOutcome::kNextMatching:
      visit.mode = SearchMode::kTestEach;
      return true;
    case BrowseOutcome::kNextUntested:
      visit.mode = SearchMode::kShowNext;
      return true;
    // A stop leaves visit.mode as it was.
    default:
      return false;
  }
}

}  // namespace librix
