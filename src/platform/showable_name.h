// Names and messages on their way to a person's terminal outside the grid:
// standard error, and the names librix-query writes.
#pragma once

#include <string>
#include <string_view>

namespace librix {

// `text` (a file name, or a message that holds one) as a terminal may show
// it: valid UTF-8 kept as it is, each control character (C0, DEL and C1,
// U+0080 to U+009F, which terminals obey too) as "?", each byte that is no
// part of a well-formed UTF-8 sequence as U+FFFD. No byte of a name can then
// move the cursor, retitle the window or change the terminal's state. A line
// end is a control character too: pass the line without it.
std::string ShowableName(std::string_view text);

}  // namespace librix
