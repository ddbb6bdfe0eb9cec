/*
 * Derives from a catalog's name its menu item, its index file name and its place in the menu.
 */
#include "catalog/catalog_slot.h"

#include <algorithm>

namespace librix {
namespace {

std::string SortKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (key.size() < 12) key.resize(12, ' ');
  return key;
}

}  // namespace

std::string MenuItem(const CatalogSlot& slot) {
  std::string item = (slot.visited ? "\xFB " : "  ") + slot.baseName;
  // Also cuts: a base name longer than 10 characters loses its end.
  item.resize(12, ' ');
  return item;
}

// The name must have at least three characters. Case is carried over letter by letter: "COMM.Cat"
// gives "COMM.Inx".
std::string IndexFileName(const std::string& catalogFileName) {
  std::string name = catalogFileName.substr(0, catalogFileName.size() - 3);
  const std::string_view ext = std::string_view(catalogFileName).substr(catalogFileName.size() - 3);
  const char upper[] = "INX";
  const char lower[] = "inx";
  for (int i = 0; i < 3; ++i) name += (ext[i] >= 'a' && ext[i] <= 'z') ? lower[i] : upper[i];
  return name;
}

void SortCatalogNames(std::vector<std::string>& names) {
  // Names differing only in case have equal keys and keep their incoming order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return SortKey(a) < SortKey(b);
  });
}

}  // namespace librix
