#include "search/browse.h"

#include <algorithm>
#include <cstring>

#include "catalog/dates.h"
#include "catalog/scan.h"
#include "help/instructions.h"
#include "marks/marks.h"

namespace librix {
namespace {

constexpr size_t kNameWidth = 8;

void Put(std::string& slot, size_t col, std::string_view text) {
  std::memcpy(slot.data() + col - 1, text.data(), std::min(text.size(), kSlotWidth - (col - 1)));
}

void PutFigure(std::string& slot, size_t col, int32_t value) {
  WeeksTextInto(std::span<char>(slot.data() + col - 1, 4), value);
}

}  // namespace

void DecorateEntry(const CatalogVisit& visit, CatalogRecord& record) {
  record.weeksOld = std::min<int16_t>(record.weeksOld, static_cast<int16_t>(kShownLimit));
  record.avgPerWeek = std::min(record.avgPerWeek, kShownLimit);
  std::string& header = record.Slot(1);
  Put(header, 17, "Lib:");
  // Columns 28 to 35 are the name's field; a longer name is cut to it.
  Put(header, 28, std::string_view(visit.baseName).substr(0, kNameWidth));
  Put(header, 62, "Avg/Wk:");
  PutFigure(header, 69, record.avgPerWeek);
  std::string& fileLine = record.Slot(2);
  Put(fileLine, 65, "Wks:");
  PutFigure(fileLine, 69, record.weeksOld);
}

void ShowEntry(Context& ctx, CatalogVisit& visit, CatalogRecord& record) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  for (int k = 1; k <= kEntrySlots; ++k) s.PrintAt(record.Slot(k), 8 + k, 1, a.NormalAttr);
  visit.entryRowsUsed = true;
  if (!visit.indexed) s.PrintAt("   " + std::string(74, '\xC4'), 23, 1, a.BrightAttr);
  s.PrintAt(KeyLine, 25, 1, a.BrightAttr);
  for (;;) {
    ctx.LastKey = s.WaitKey();
    if (ctx.LastKey != keys::F2) break;
    MarkEntry(ctx, record, visit.baseName);
  }
  s.ClearWindow(7, 60, 7, 80, a.NormalAttr);
  if (visit.indexed) {
    ClearSlots(record);
    s.ClearWindow(9, 1, 22, 80, a.NormalAttr);
    visit.entryRowsUsed = false;
  }
}

void HandleBrowseKey(Context& ctx, CatalogVisit& visit) {
  switch (ctx.LastKey) {
    case keys::Esc:
      visit.StopSearch = true;
      visit.BackToOptions = true;
      break;
    case keys::F9:
      ctx.ExitRequested = true;
      visit.StopSearch = true;
      break;
    case keys::F8:
      visit.StopSearch = true;
      break;
    case keys::F1:
      InstructionsScreen(ctx);
      visit.instructionsShown = true;
      visit.StopSearch = true;
      break;
    case keys::Home:
      visit.RestartSearch = true;
      visit.StopSearch = true;
      break;
    default:
      break;
  }
}

}  // namespace librix
