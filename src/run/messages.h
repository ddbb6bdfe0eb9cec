// Row 25: notices, warnings, DOS error reports and the pause prompt.
#pragma once

#include <string>
#include <string_view>

#include "run/services.h"

namespace librix {

// The message cut or padded to the 54 characters of the message line.
std::string MessageLine(std::string_view text);

// The message on row 25 in `attr`, then the pause prompt without a beep.
KeyCode ShowNotice(Services& ctx, std::string_view text, Attr attr);
// The message on row 25 in AlertAttr, then the pause prompt with one beep.
KeyCode ShowWarning(Services& ctx, std::string_view text);
// " [ENTER]  to Continue ..." on row 25, a beep if a warning asked for one,
// then any key; row 25 is cleared and the key returned.
KeyCode PausePrompt(Services& ctx);
// " [Program Loc  n]  DOS error: message" as a warning.
KeyCode ReportDosError(Services& ctx);
// The text of that report, for the location's number and the error code.
std::string DosErrorReportText(int programLoc, int errorCode);
inline std::string DosErrorReportText(ProgramLocation loc, int errorCode) {
  return DosErrorReportText(static_cast<int>(loc), errorCode);
}

}  // namespace librix
