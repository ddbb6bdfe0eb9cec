// A whole run of librix: start-up, the main menu and the exit sequence.
#pragma once

#include <string>
#include <string_view>

#include "run/context.h"

namespace librix {

struct RunOptions {
  std::string commandLine;     // the arguments joined by blanks
  bool forceMonochrome = false;  // NO_COLOR, or a terminal without colours
};

// True when the command line selects the monochrome scheme: the letter M
// anywhere from the first "/" on, in either case, or the --mono option.
bool WantsMonochrome(std::string_view commandLine);

// Runs the program to its end and returns the exit status: 0, or 128 plus the
// signal number when SIGINT, SIGTERM or SIGHUP ended it.
int RunLibrix(Context& ctx, const RunOptions& options);

}  // namespace librix
