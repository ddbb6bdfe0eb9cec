// The notice shown when a pass found that a "*.CAT" file is not a catalog
// (the verdict of catalog/format_check.h), and the built-in sample entry the
// user may ask for next to the offending line.
#pragma once

#include <string_view>

#include "run/services.h"

namespace librix {

// How the user answered a prompt that ends a screen, as far as the visit
// cares: Home asks for the last search at once.
enum class PromptAnswer { kGoOn, kHome };

// The answer that `key` gives a prompt.
PromptAnswer AnswerOf(KeyCode key);

// After a pass that stopped on a file that is not a catalog: the boxed
// notice, then on Enter the sample beside `currentLine`, the line the pass
// ended on. Returns how the last prompt was answered.
PromptAnswer ShowFormatNotice(Services& run, std::string_view currentLine);

}  // namespace librix
