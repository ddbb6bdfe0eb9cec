/*
 * Shows the print menu for the marked-items files and sends the chosen ones to the printer.
 * ShowPrintOptions takes the page counts from MarksState, turns the menu choice into file names
 * and calls PrintFile for each. PrintFile reads the text back from disk by name, translates it
 * from CP437 to UTF-8 and reports a failed job as a warning. The files must therefore be written,
 * and their page counts final, before the menu is shown.
 */
#include <string>
#include <vector>

#include "catalog/line_reader.h"
#include "catalog/numbers.h"
#include "marks/marks.h"
#include "marks/report.h"
#include "platform/cp437.h"
#include "platform/printer.h"
#include "platform/signals.h"
#include "run/messages.h"
#include "screen/menu.h"

namespace librix {
namespace {

struct PlacedText {
  int row;
  int col;
  const char* text;
  bool bright;
};

// The bytes 0x18 and 0x19 in the prompt are the CP437 up and down arrows, not control codes.
constexpr PlacedText kOptionTexts[] = {
    {10, 10, "      The marked output files may be printed now, if desired.", false},
    {11, 10, "      Either way, the files are still available for later", false},
    {12, 10, "      viewing and/or printing.", false},
    {13, 10, " ", false},
    {14, 10, " Sequence is as follows:   [Orig seq # is printed on both for ref]", false},
    {15, 10, "           Headers: RIDEDIZU.TXT - Catalog, Lib #, File Name", false},
    {16, 10, "      Descriptions: RIDEDIZU.DES - Original marking sequence", false},
    {18, 27, "Print Options: Select with \x18\x19", true},
    {19, 49, "Pages", false},
};

const std::vector<std::string> kPrintItems = {" No file to Printer ", " Print Headers only ",
                                              " Print Desc only    ", "    Print Both      "};

// The lines of a file as the catalog's line reader hands them out, each
// followed by CR LF (a line longer than the reader's buffer whole); nothing
// when the file cannot be opened, is empty or cannot be read to its end.
std::string PrintJob(Platform& platform, std::string_view name) {
  LineReader reader(platform);
  std::string job;
  int16_t endFlag = 0;
  for (;;) {
    const std::string_view line = reader.ReadLine(name, endFlag);
    // Tested before the append, so whatever text comes with the end flag stays out of the job.
    if (endFlag != 0) break;
    job += line;
    // A line handed out in several pieces has line-end bytes only after its last one; adding CR LF
    // after each piece would break it in two on paper.
    if (reader.LineEndBytes() != 0) job += "\r\n";
  }
  if (reader.ReadFailed()) job.clear();
  return job;
}

}  // namespace

void PrintFile(Services& ctx, std::string_view name) {
  const std::string job = PrintJob(ctx.platform, name);
  // An empty job covers an unreadable file as well as an empty one, and both end here without a
  // warning.
  if (job.empty()) return;
  PrintWait wait;
  wait.limitMillis = ctx.platform.printWaitOverride.value_or(kPrintWaitMillis);
  // Ctrl-C arrives as a key: the keyboard is looked at while lp has the job.
  wait.tick = [&ctx] { ctx.screen.PollKey(Screen::kClockStride); };
  const PrintResult printed = SendPrintJob(Cp437ToUtf8Text(job), name, wait);
  const std::string notPrinted = std::string(name) + " not printed: ";
  switch (printed.outcome) {
    case PrintOutcome::kPrinted:
      break;
    case PrintOutcome::kNotStarted:
      ShowWarning(ctx, notPrinted + "lp could not be started");
      break;
    case PrintOutcome::kFailed:
      ShowWarning(ctx, notPrinted + (printed.complaint.empty() ? "lp reported an error"
                                                               : printed.complaint));
      break;
    case PrintOutcome::kTimedOut:
      // Rounded up to whole seconds, so a limit of 1500 ms reads as 2 s and one of 200 ms as 1 s,
      // not 0.
      ShowWarning(ctx, notPrinted + "lp took over " +
                           std::to_string((wait.limitMillis + 999) / 1000) + " s");
      break;
    case PrintOutcome::kInterrupted:
      ThrowIfExitSignal();  // the run ends here, as at any key wait
      break;
  }
}

void ShowPrintOptions(Services& ctx, const MarksState& marks) {
  Screen& s = ctx.screen;
  s.ClearWindow(10, 1, 25, 80, ctx.attr.NormalAttr);
  for (const PlacedText& t : kOptionTexts) {
    s.PrintAt(t.text, t.row, t.col, t.bright ? ctx.attr.BrightAttr : ctx.attr.NormalAttr);
  }
  // BeginPage counts these up as pages begin, and the header list gets its count only when
  // WriteHeaderList runs at the end of the run.
  const int listPages = marks.headerList.pageNumber;
  const int descriptionPages = marks.description.pageNumber;
  s.PrintAt(NumberText(listPages), 21, 51, ctx.attr.NormalAttr);
  s.PrintAt(NumberText(descriptionPages), 22, 51, ctx.attr.NormalAttr);
  s.PrintAt(NumberText(listPages + descriptionPages), 23, 51, ctx.attr.NormalAttr);

  const MenuLayout layout{4, 1, 1, 20, 29};
  const MenuChoice choice =
      MenuSelect(s, kPrintItems, 1, ctx.attr.BrightAttr, ctx.attr.BarAttr, layout);
  // Items count from 1 in the order of kPrintItems, so Esc is the same as "No file to Printer".
  // Item 4 meets both conditions below and prints the headers first.
  const int item = choice.key == keys::Esc ? 1 : choice.item;
  if (item == 2 || item == 4) PrintFile(ctx, kHeaderListFile);
  if (item == 3 || item == 4) PrintFile(ctx, kDescriptionFile);
}

}  // namespace librix
