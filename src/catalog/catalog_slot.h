// One catalog of the program's directory, as start-up lists it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace librix {

// Whether a usable index file exists; the values are those the index file
// format and its checks use.
enum class IndexState : int16_t {
  kNone = 0,           // no index, or one of another catalog version: build one
  kReady = -1,         // the index matches the catalog and fits in memory
  kUnusable = 2,       // does not fit, or could not be built: search sequentially
  kIndicatorOnly = 3,  // only a header was written before, and the catalog now fits
};

struct CatalogSlot {
  std::string fileName;   // the real name in the directory, used to open it
  std::string baseName;   // the name without its ".CAT" extension, in CP437 for the screen
  std::string indexName;  // base name and ".INX" in the letter case of the extension
  FileStamp stamp;        // the catalog's directory entry
  int32_t dayNumber = 0;  // the catalog's date as a day number: the reference day of ages
  IndexState indexState = IndexState::kNone;
  bool visited = false;  // visited in this run: the menu item shows the mark
};

// The catalog's main-menu item, 12 characters: "√" (0xFB) and a blank once
// it has been visited in this run, two blanks before; then the base name.
std::string MenuItem(const CatalogSlot& slot);

// The index file name of a catalog: its base name and ".INX", in the letter
// case of the catalog's extension.
std::string IndexFileName(const std::string& catalogFileName);
// The index file's extension, as IndexFileName gives it to an upper-case name.
inline constexpr const char* kIndexExtension = ".INX";

// Sorts catalog names as the main menu lists them: by their upper-cased
// bytes, padded to 12 characters.
void SortCatalogNames(std::vector<std::string>& names);

}  // namespace librix
