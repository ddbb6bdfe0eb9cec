#include <string>
#include <vector>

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

// The lines of a file as the catalog line reader hands them out: split at
// every CR (the byte after it is passed over), then the rest after the last
// line end as one more line, cut at a ^Z or else without its last byte. A
// file that ends in CR LF therefore gives one empty line more.
std::vector<std::string> ReadBackLines(const std::string& bytes) {
  std::vector<std::string> lines;
  if (bytes.empty()) return lines;
  size_t pos = 0;
  for (;;) {
    const size_t cr = bytes.find('\r', pos);
    if (cr == std::string::npos || cr + 1 >= bytes.size()) break;
    lines.push_back(bytes.substr(pos, cr - pos));
    pos = cr + 2;
  }
  std::string last = pos < bytes.size() ? bytes.substr(pos) : std::string();
  const size_t eof = last.find('\x1A');
  if (eof != std::string::npos) {
    last.resize(eof);
  } else if (!last.empty()) {
    last.pop_back();
  }
  lines.push_back(last);
  return lines;
}

bool ReadWholeFile(Platform& platform, std::string_view name, std::string& bytes) {
  bytes.clear();
  InputFile file;
  if (platform.OpenInput(name, file) != dos::kOk) return false;
  char chunk[4096];
  for (;;) {
    size_t got = 0;
    if (file.Read(chunk, sizeof chunk, got) != dos::kOk) return false;
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  file.Close();
  return true;
}

}  // namespace

void PrintFile(Services& ctx, std::string_view name) {
  std::string bytes;
  // A file that cannot be read, or is empty, prints nothing.
  if (!ReadWholeFile(ctx.platform, name, bytes)) return;
  const std::vector<std::string> lines = ReadBackLines(bytes);
  if (lines.empty()) return;
  std::string job;
  job.reserve(bytes.size() + 2 * lines.size());
  for (const std::string& line : lines) {
    job += line;
    job += "\r\n";
  }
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
  const int listPages = marks.headerList.pageNumber;
  const int descriptionPages = marks.description.pageNumber;
  s.PrintAt(NumberText(listPages), 21, 51, ctx.attr.NormalAttr);
  s.PrintAt(NumberText(descriptionPages), 22, 51, ctx.attr.NormalAttr);
  s.PrintAt(NumberText(listPages + descriptionPages), 23, 51, ctx.attr.NormalAttr);

  const MenuLayout layout{4, 1, 1, 20, 29};
  const MenuChoice choice =
      MenuSelect(s, kPrintItems, 1, ctx.attr.BrightAttr, ctx.attr.BarAttr, layout);
  const int item = choice.key == keys::Esc ? 1 : choice.item;
  if (item == 2 || item == 4) PrintFile(ctx, kHeaderListFile);
  if (item == 3 || item == 4) PrintFile(ctx, kDescriptionFile);
}

}  // namespace librix
