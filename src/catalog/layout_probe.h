// Which layout a file's entries are in, as its first lines tell.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace librix {

enum class CatalogLayout {
  kLong,  // the long-description catalog, the only one librix itself reads
  k1990,  // the 1990 library capture
  k1984,  // the 1984 Data Library description
};

// The layout of `fileName`, from its first 51 lines: a catalog when the first
// line that starts with "[" holds "Lib"; otherwise the 1990 capture when an
// entry line of it is among them, else the 1984 layout likewise; a file that
// is none of them is taken as a catalog (and is refused as one).
CatalogLayout ProbeLayout(Platform& platform, std::string_view fileName);

}  // namespace librix
