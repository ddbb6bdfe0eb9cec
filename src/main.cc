// librix: a full-screen browser for the file-library catalogs of the
// CompuServe forums.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

constexpr const char* kUsage =
    "Usage: librix [DIRECTORY] [/M] [--mono] [--help] [--version]\n"
    "\n"
    "Browse the CompuServe forum library catalogs (*.CAT) of DIRECTORY (the\n"
    "current directory when none is given): search them, mark entries with a\n"
    "download estimate, and write the marked entries to RIDEDIZU.TXT,\n"
    "RIDEDIZU.DES and RIDEDIZU.CUR there.\n"
    "\n"
    "  /M, --mono   use the monochrome colour scheme\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "\n"
    "See librix(1) for the keys and the files.\n";

// What the command line asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kBad } action = Action::kRun;
  std::string directory;  // empty: the current directory
  std::string switches;   // the switch text ("/M", "--mono"), a blank between arguments
  std::string complaint;  // for kBad: what is wrong
};

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

CommandLine Bad(std::string complaint) {
  CommandLine line;
  line.action = CommandLine::Action::kBad;
  line.complaint = std::move(complaint);
  return line;
}

// An existing directory is the catalog directory wherever it stands; from
// the first argument that begins with "/" on, the rest is switch text, in
// which an M anywhere selects the monochrome scheme; a word before it names
// a directory, which must exist.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool inSwitches = false;
  auto addSwitch = [&](const std::string& arg) {
    if (!line.switches.empty()) line.switches += ' ';
    line.switches += arg;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "--version") {
      line.action = arg == "--help" ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
      return line;
    }
    if (arg == "--mono") {
      addSwitch(arg);
    } else if (IsDirectory(arg)) {
      if (!line.directory.empty()) return Bad("more than one directory given");
      line.directory = arg;
    } else if (!arg.empty() && arg[0] == '-') {
      return Bad("unknown option \"" + arg + "\"");
    } else if ((!arg.empty() && arg[0] == '/') || inSwitches) {
      inSwitches = true;
      addSwitch(arg);
    } else {
      return Bad(arg + ": no such directory");
    }
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case CommandLine::Action::kVersion:
      std::printf("librix %s\n", LIBRIX_VERSION);
      return 0;
    case CommandLine::Action::kBad:
      std::fprintf(stderr, "librix: %s\n%s", line.complaint.c_str(), kUsage);
      return 2;
    case CommandLine::Action::kRun:
      break;
  }
  // The run happens in the catalog directory, as if librix had been started there.
  if (!line.directory.empty() && ::chdir(line.directory.c_str()) != 0) {
    std::fprintf(stderr, "librix: %s: %s\n", line.directory.c_str(), std::strerror(errno));
    return 1;
  }

  // Writes to a print spooler that quit early must fail, not kill the run.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    // Ours, not curses': these signals end the run the quiet way. Before the
    // terminal is made raw, so that none of them can find it raw and kill.
    librix::InstallExitSignalHandlers();
    librix::CursesTerminal terminal;
    librix::Screen screen(terminal);
    librix::Platform platform(".");
    platform.UseEnvironment();
    librix::Context ctx(screen, platform);
    librix::RunOptions options;
    options.commandLine = line.switches;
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
