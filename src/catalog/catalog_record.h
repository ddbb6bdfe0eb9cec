// One catalog entry in memory: 14 line slots of 79 characters and the values
// parsed from its header.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "catalog/entry_layout.h"

namespace librix {

struct CatalogRecord {
  CatalogRecord() { lines.fill(std::string(kSlotWidth, ' ')); }

  // Slot k (1 to 14) is lines[k - 1]: line k of the entry, cut or padded to 79
  // characters; the 15th and later lines all go into slot 14.
  std::array<std::string, kEntrySlots> lines;
  std::string& Slot(int k) { return lines[k - 1]; }
  const std::string& Slot(int k) const { return lines[k - 1]; }

  int16_t libraryNumber = 0;
  std::string libraryText = "  ";  // 2 characters
  std::string dateText = std::string(9, ' ');
  int16_t weeksOld = 0;
  int32_t avgPerWeek = 0;
};

}  // namespace librix
