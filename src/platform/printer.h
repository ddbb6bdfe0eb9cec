// The printer: jobs go to the Unix print spooler through `lp`.
#pragma once

#include <string_view>

namespace librix {

enum class PrintOutcome {
  kPrinted,     // lp took the whole job and exited with status 0
  kNotStarted,  // no lp on PATH, or it could not be run
  kFailed,      // lp stopped reading or exited with a failure
};

// Runs `lp -t title` (found on PATH, never through a shell) and writes the
// job to its standard input. lp's own output is thrown away so that it never
// reaches the screen.
PrintOutcome SendPrintJob(std::string_view job, std::string_view title);

}  // namespace librix
