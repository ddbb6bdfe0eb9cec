/*
 * Pages through the help file 23 lines at a time, or shows the built-in text when there is no such
 * file. HelpState carries the page and the file mode from one call to the next, so
 * LoadBuiltInInstructions has to fill the page before an InstructionsScreen that reads no file.
 * The screen opens its own reader on each call, starting again at the top of the file, and repeats
 * filling, drawing and waiting for a key until Esc or the last page.
 */
#include "help/instructions.h"

#include <array>

#include "help/help_file.h"
#include "run/messages.h"

namespace librix {
namespace {

// The built-in page; line 23 stays blank.
constexpr std::array<const char*, 22> kBuiltInText = {
    " ",
    "     The catalog files to be viewed must be in the long description fromat",
    "     used by the IBMNET forums on CompuServe as of Jan., 1992.  One or ",
    "     more of these must be available to the program for it to do anything",
    "     useful.  They MUST have an extension of \".CAT\" and be located in the",
    "     current directory.",
    " ",
    "     The program will generate a default configuration file, LIBRIX.CNF,",
    "     for baud rates and $ charges.  This can be altered within the program",
    "     using the \"Change Rates\" option.  The program will also generate an",
    "     index file for each *.CAT file as it is requested, if memory is avail-",
    "     able.  This improves the speed of searching.",
    " ",
    "     Basic Menu Functions are:     Exit...........To quit",
    "                                   Instructions...This option",
    "                                   Change Rates...Change baud/$ per hour",
    "                                   Catalog selections to search",
    " ",
    "     For more detailed help, place the file \"LIBRIX.HLP\" in the same",
    "     directory as the catalog files before executing the program.",
    " ",
    "     Complete instructions are avialable for printing in \"LIBRIX.DOC\".",
};

void ShowQuitKey(Services& ctx) {
  ctx.screen.PrintAt(" [ESC ]", 25, 5, ctx.attr.InverseAttr);
  ctx.screen.PrintAt("- To Quit", 25, 12, ctx.attr.BrightAttr);
}

// Fills the page with the next lines of the file; true when the page holds
// the end of the file (or the reading had to stop).
bool FillPageFromFile(Services& ctx, HelpState& help, HelpFileReader& reader) {
  ctx.err.ProgramLoc = ProgramLocation::kReadHelp;
  const HelpPageRead read = ReadHelpPage(reader, help.page);
  // With no line read, as when the file is empty or did not open, the earlier ErrorCode stands.
  if (read.reads > 0) ctx.err.ErrorCode = read.error;
  if (read.error != dos::kOk) {
    // Not fatal: the help file is given up for the rest of the run.
    ReportDosError(ctx);
    // A failed read also sets read.last, so the caller still draws the lines that came before it
    // and leaves at the next key.
    help.helpFileMode = false;
  }
  return read.last;
}

}  // namespace

std::string InstalledHelpFile(std::string_view executable) {
  const size_t slash = executable.rfind('/');
  if (executable.empty() || executable[0] != '/' || slash == std::string_view::npos) return {};
  // For "/usr/bin/librix" this gives "/usr/bin/../share/doc/librix/LIBRIX.HLP"; the ".." stays in
  // the path.
  return std::string(executable.substr(0, slash + 1)) + "../share/doc/librix/" + kHelpFileName;
}

std::string FindHelpFile(Platform& platform, const std::string& installed) {
  if (platform.Exists(kHelpFileName)) return kHelpFileName;
  if (!installed.empty() && platform.Exists(installed)) return installed;
  return {};
}

void LoadBuiltInInstructions(HelpState& help) {
  for (size_t i = 0; i < help.page.size(); ++i) {
    help.page[i] = i < kBuiltInText.size() ? kBuiltInText[i] : "";
  }
}

void InstructionsScreen(Services& ctx, HelpState& help) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  HelpFileReader reader(ctx.platform);
  // The built-in text is a single page, so without a file the first key leaves.
  bool lastPage = true;
  if (help.helpFileMode) {
    lastPage = false;
    // A file that has gone since start-up reads as empty: one page of
    // blanks, nothing reported.
    reader.Open(help.helpFile);
  }
  s.ClearWindow(2, 1, 25, 80, a.NormalAttr);
  ShowQuitKey(ctx);
  for (;;) {
    s.ClearWindow(2, 1, 24, 80, a.NormalAttr);
    // The end is looked for ahead of the next page: 46 lines make two full pages and no blank
    // third, while 50 lines make a third with 4 lines and 19 blank ones.
    if (help.helpFileMode && FillPageFromFile(ctx, help, reader)) lastPage = true;
    for (int i = 0; i < kHelpLines; ++i) s.PrintAt(help.page[i], i + 2, 5, a.NormalAttr);
    const KeyCode key = PausePrompt(ctx);
    ShowQuitKey(ctx);
    if (key == keys::Esc || lastPage) break;
  }
  reader.Close();
}

}  // namespace librix
