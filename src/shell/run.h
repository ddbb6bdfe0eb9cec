// A whole run of librix: start-up, the main menu and the exit sequence.
#pragma once

#include <string>
#include <string_view>

#include "search/context.h"

namespace librix {

struct RunOptions {
  std::string commandLine;       // the arguments joined by blanks
  bool forceMonochrome = false;  // NO_COLOR, or a terminal without colours
  // The help file installed with the program, shown when the catalog
  // directory has no "LIBRIX.HLP" (InstalledHelpFile); empty: none.
  std::string installedHelpFile;
  // Text searches and index builds look at the catalog's bytes before
  // cutting lines (Context::textFirst); off, every line is read (benchmarks
  // and tests compare the two).
  bool textFirst = true;
};

// True when the command line selects the monochrome scheme: the letter M
// anywhere from the first "/" on, in either case, or the --mono option.
bool WantsMonochrome(std::string_view commandLine);

// Runs the program to its end and returns the exit status: 0 after a normal
// end; 1 after a DOS error report or the no-catalogs or too-many notice; 128
// plus the signal number when SIGINT, SIGTERM or SIGHUP ended it.
int RunLibrix(Context& ctx, const RunOptions& options);

// What the run has to say on standard error once the terminal is restored,
// in the system's terms: "RIDEDIZU.TXT: Permission denied (program location
// 5)", the notice, and where the marks went when they could not be saved
// here. Empty after a normal end. Names in it are ShowableName's: no byte of
// a file name reaches the terminal raw.
std::string ExitReport(const Context& ctx);

// The line about the files start-up's clean-up found in the directory and
// left in place (undo records it would not obey, links where its temporary
// files go), each with the reason, made ShowableName; empty when there were
// none.
// `directory` is the name the line gives the catalog directory (empty: the
// platform's own, which is "." once the program runs there).
std::string LeftInPlaceReport(const Context& ctx, std::string_view directory = {});

}  // namespace librix
