// librix: a full-screen browser for the file-library catalogs of the
// CompuServe forums.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/platform.h"
#include "platform/signals.h"
#include "run/context.h"
#include "screen/curses_terminal.h"
#include "screen/screen.h"
#include "shell/run.h"

namespace {

void PrintUsage() {
  std::puts(
      "Usage: librix [/M] [--mono] [--help] [--version]\n"
      "\n"
      "Browse the CompuServe forum library catalogs (*.CAT) of the current\n"
      "directory: search them, mark entries with a download estimate, and write\n"
      "the marked entries to RIDEDIZU.TXT, RIDEDIZU.DES and RIDEDIZU.CUR.\n"
      "\n"
      "  /M, --mono   use the monochrome colour scheme\n"
      "  --help       show this text\n"
      "  --version    show the version\n"
      "\n"
      "See librix(1) for the keys and the files.");
}

}  // namespace

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("librix %s\n", LIBRIX_VERSION);
      return 0;
    }
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += argv[i];
  }

  // Writes to a print spooler that quit early must fail, not kill the run.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    librix::CursesTerminal terminal;
    // Ours, not curses': these signals end the run the quiet way.
    librix::InstallExitSignalHandlers();
    librix::Screen screen(terminal);
    librix::Platform platform(".");
    platform.UseEnvironment();
    librix::Context ctx(screen, platform);
    librix::RunOptions options;
    options.commandLine = commandLine;
    options.forceMonochrome = terminal.PrefersMonochrome();
    const int status = librix::RunLibrix(ctx, options);
    terminal.Finish(screen.grid(), screen.cursor());
    const std::string report = librix::ExitReport(ctx);
    if (!report.empty()) std::fprintf(stderr, "librix: %s\n", report.c_str());
    return status;
  } catch (const std::exception& e) {
    // The terminal has been given back by now (its destructor ran).
    std::fprintf(stderr, "librix: %s\n", e.what());
    return 1;
  }
}
