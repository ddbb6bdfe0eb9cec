// Whether a file counts as read-only in the DOS sense.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace librix {

// True when the file exists and its mode has no write bit at all (for every
// user, root included). A missing file is not read-only.
bool IsReadOnlyFile(const Platform& platform, std::string_view name);

}  // namespace librix
