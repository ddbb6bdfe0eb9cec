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

#include "help/instructions.h"
#include "platform/platform.h"
#include "platform/showable_name.h"
#include "platform/signals.h"
#include "screen/curses_terminal.h"
#include "screen/screen.h"
#include "search/context.h"
#include "shell/run.h"

namespace {

constexpr const char* kUsage =
    "Usage: librix [DIRECTORY] [/M] [--mono] [-h|--help] [-V|--version]\n"
    "\n"
    "Browse the CompuServe forum library catalogs (*.CAT) of DIRECTORY (the\n"
    "current directory when none is given): search them, mark entries with a\n"
    "download estimate, and write the marked entries to RIDEDIZU.TXT,\n"
    "RIDEDIZU.DES and RIDEDIZU.CUR there.\n"
    "\n"
    "  /M, --mono     use the monochrome colour scheme\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "See librix(1) for the keys and the files.\n";

// What the command line asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kBad } action = Action::kRun;
  std::string directory;  // empty: the current directory
  std::string switches;   // the switch text ("/M", "--mono"), a blank between arguments
  std::string complaint;  // for kBad: what is wrong
};

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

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

// Whether an argument is /M-style switch text (an M anywhere in it selects
// the monochrome scheme): it begins with "/", holds no other "/" and names
// nothing that exists, so that "/srv/catalogs" or a typo of it is always
// taken as a directory.
bool IsSwitch(const std::string& arg) {
  return !arg.empty() && arg[0] == '/' && arg.find('/', 1) == std::string::npos && !Exists(arg);
}

// Every other argument that does not begin with "-" names the catalog
// directory, which must exist.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  auto addSwitch = [&](const std::string& arg) {
    if (!line.switches.empty()) line.switches += ' ';
    line.switches += arg;
  };
  // Asked for help or the version, the rest of the line is not looked at.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "--version" || arg == "-V") {
      line.action = arg == "--help" || arg == "-h" ? CommandLine::Action::kHelp
                                                   : CommandLine::Action::kVersion;
      return line;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mono" || IsSwitch(arg)) {
      addSwitch(arg);
    } else if (!arg.empty() && arg[0] == '-') {
      return Bad("unknown option \"" + arg + "\"");
    } else if (IsDirectory(arg)) {
      if (!line.directory.empty()) return Bad("more than one directory given");
      line.directory = arg;
    } else {
      return Bad(arg + (Exists(arg) ? ": not a directory" : ": no such directory"));
    }
  }
  return line;
}

// The program file, resolved (links followed); empty when it cannot be had.
std::string ExecutablePath() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  return path;
}

// The directory the run shows, as the window title names it.
std::string ShownDirectory() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(std::strlen(path.c_str()));
  return path;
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
      std::fprintf(stderr, "%s\n%s", librix::ShowableName("librix: " + line.complaint).c_str(),
                   kUsage);
      return 2;
    case CommandLine::Action::kRun:
      break;
  }
  // The run happens in the catalog directory, as if librix had been started there.
  if (!line.directory.empty() && ::chdir(line.directory.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::fprintf(stderr, "%s\n",
                 librix::ShowableName("librix: " + line.directory + ": " + why).c_str());
    return 1;
  }

  // Writes to a print spooler that quit early must fail, not kill the run.
  std::signal(SIGPIPE, SIG_IGN);

  try {
    // Ours, not curses': these signals end the run the quiet way. Before the
    // terminal is made raw, so that none of them can find it raw and kill.
    librix::InstallExitSignalHandlers();
    librix::CursesTerminal terminal;
    terminal.SetDirectory(ShownDirectory());
    librix::Screen screen(terminal);
    librix::Platform platform(".");
    platform.UseEnvironment();
    librix::Context ctx(screen, platform);
    librix::RunOptions options;
    options.commandLine = line.switches;
    options.forceMonochrome = terminal.PrefersMonochrome();
    options.installedHelpFile = librix::InstalledHelpFile(ExecutablePath());
    const int status = librix::RunLibrix(ctx, options);
    terminal.Finish(screen.grid(), screen.cursor());
    for (const std::string& report :
         {librix::ExitReport(ctx), librix::LeftInPlaceReport(ctx, ShownDirectory())}) {
      if (!report.empty()) {
        std::fprintf(stderr, "librix: %s\n", report.c_str());
      }
    }
    return status;
  } catch (const std::exception& e) {
    // The terminal has been given back by now (its destructor ran).
    std::fprintf(stderr, "%s\n", librix::ShowableName(std::string("librix: ") + e.what()).c_str());
    return 1;
  }
}
