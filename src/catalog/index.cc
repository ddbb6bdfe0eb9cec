#include "catalog/index.h"

#include "catalog/dates.h"

namespace librix {

void CheckIndex(Context&, CatalogSlot& slot) {
  // Until index files are built, every catalog is searched sequentially.
  slot.dayNumber = DayNumber(slot.stamp.year - 1900, slot.stamp.month, slot.stamp.day);
  slot.indexState = IndexState::kNone;
}

}  // namespace librix
