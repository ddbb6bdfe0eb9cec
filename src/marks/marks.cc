#include "marks/marks.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "catalog/entry_layout.h"
#include "catalog/numbers.h"
#include "marks/report.h"
#include "run/fixed_text.h"
#include "run/messages.h"
#include "run/screen_texts.h"

namespace librix {
namespace {

MarkedItem ItemFromRecord(const CurrentRate& rate, const CatalogRecord& shown,
                          std::string_view catalogBase, int sequence) {
  const std::string& line1 = shown.Slot(layout::kHeaderLine);
  const std::string& line2 = shown.Slot(layout::kFileLine);
  MarkedItem item;
  item.catalog = Fixed(catalogBase, layout::kCatalogName.width);
  // Only the library's own columns: the catalog's name follows them, and its
  // digits would run on into the number. The field is the last two
  // characters of the number in 3 columns, its last two digits beyond 99, as
  // the indexed display (which shows only those two) gives it too.
  item.library = FormatNumber(ReadNumber(layout::kLibraryBeforeName.Of(line1)), 3).substr(1);
  const size_t slash = line2.find('/');
  item.fileName = Fixed(
      slash == std::string::npos ? line2.substr(0, layout::kFileNameWidth) : line2.substr(0, slash),
      layout::kFileNameWidth);
  item.userId = Fixed(layout::kUserId.Of(line1), layout::kUserId.width);
  item.fileDate = Fixed(layout::kDate.Of(line2), layout::kDate.width);
  item.sequence = static_cast<int16_t>(sequence);
  item.bytes = ReadNumber(layout::kSize.Of(line2));
  const int32_t accesses = ReadNumber(layout::kCount.Of(line2));
  item.accesses = static_cast<int16_t>(std::clamp<int32_t>(accesses, INT16_MIN, INT16_MAX));
  const DownloadEstimate estimate = EstimateDownload(rate, item.bytes);
  item.minutes = estimate.minutes;
  item.costCents = estimate.costCents;
  return item;
}

void AppendDescription(MarksState& marks, const CatalogRecord& shown, int sequence) {
  PagedFile& des = marks.description;
  const std::string& line3 = shown.Slot(layout::kBlankLine);
  BreakIfFull(marks, des);
  if (des.linesOnPage > 2) WriteReportLine(marks, des, line3);
  BreakIfFull(marks, des);
  std::string header = ReportLine(shown.Slot(layout::kHeaderLine));
  const std::string number = "[" + NumberText(sequence) + "]";
  header.replace(layout::kSequenceColumn - 1, number.size(), number);
  WriteReportLine(marks, des, header);
  for (int k = layout::kFileLine; k <= layout::kTitleLine; ++k) {
    BreakIfFull(marks, des);
    WriteReportLine(marks, des, shown.Slot(k));
  }
  for (int k = layout::kKeywordLine; k <= kEntrySlots; ++k) {
    if (shown.Slot(k) == line3) continue;
    BreakIfFull(marks, des);
    WriteReportLine(marks, des, shown.Slot(k));
  }
}

void WriteHeaderList(MarksState& marks) {
  PagedFile& list = marks.headerList;
  // Zero makes BeginPage leave out the form feed and number the first page 1.
  list.pageNumber = 0;
  BeginPage(marks, list);
  // Summed wide: a hundred large estimates overflow the 16 and 32 bits.
  int64_t totalMinutes = 0;
  int64_t totalCents = 0;
  for (const MarkedItem& item : marks.items) {
    // A page starts with 4 lines and is full at 57, so it takes 53 items; the 54th opens page 2.
    BreakIfFull(marks, list);
    WriteReportLine(marks, list, ItemLine(item));
    totalMinutes += item.minutes;
    totalCents += item.costCents;
  }
  WriteReportLine(marks, list, "");
  BreakIfFull(marks, list);
  WriteReportLine(marks, list,
                  TotalsLine(static_cast<int>(marks.items.size()), totalMinutes, totalCents));
  WriteRawLine(marks, list, std::string(1, kFormFeed));
}

// The first 20 record bytes are catalog, library and file name, compared as unsigned bytes. Items
// equal in all three keep their marking order because the sort is stable.
void SortItems(std::vector<MarkedItem>& items) {
  std::stable_sort(items.begin(), items.end(), [](const MarkedItem& a, const MarkedItem& b) {
    return std::memcmp(MarkedItemBytes(a).data(), MarkedItemBytes(b).data(), 20) < 0;
  });
}

// The largest report file a run writes, the description file of a hundred
// marks: each mark at most 15 lines (a separator and the entry's 14 lines),
// on pages of at most 57 lines of which the form feed, the title and the
// blank line are not an entry's, then the end line; every line at most 79
// characters and CR LF.
constexpr int64_t kLinesPerMark = 15;
constexpr int64_t kEntryLinesPerPage = kPageLineLimit + 1 - 3;
constexpr int64_t kMarkLines = kLinesPerMark * kMaxMarkedItems;
constexpr int64_t kPages = (kMarkLines + kEntryLinesPerPage - 1) / kEntryLinesPerPage;
constexpr int64_t kLargestReportFile =
    (kMarkLines + 3 * kPages + 1) * (static_cast<int64_t>(kReportLineWidth) + 2);

constexpr std::array<const char*, 3> kReportSet = {kDescriptionFile, kHeaderListFile, kStoreFile};

struct MarkFiles {
  std::string des, txt, cur;
};

// The three files of the run as they are to be written.
MarkFiles ComposeMarkFiles(MarksState& marks) {
  MarkFiles files;
  files.des = CloseDescriptionFile(marks);
  SortItems(marks.items);
  marks.writer.Start(kHeaderListFile);
  WriteHeaderList(marks);
  files.txt = marks.writer.Close();
  files.cur = SaveMarkedItems(marks);
  return files;
}

// Where the program's directory refused the files: a new directory of the
// state directory, named by the date and time.
void KeepElsewhere(Platform& platform, MarksState& marks, const MarkFiles& files) {
  std::string why;
  const std::string dir = platform.NewStateSubdirectory(platform.Now(), why);
  if (dir.empty()) {
    marks.lostBecause = why;
    return;
  }
  Platform there(dir);
  for (const auto& [name, bytes] :
       {std::pair{kDescriptionFile, &files.des}, std::pair{kHeaderListFile, &files.txt},
        std::pair{kStoreFile, &files.cur}}) {
    if (DosError err = there.ReplaceFile(name, *bytes)) {
      const FailureNote failure = there.DescribeFailure(err);
      marks.lostBecause = dir + "/" + failure.file + ": " + failure.reason;
      for (const char* written : {kDescriptionFile, kHeaderListFile, kStoreFile}) {
        ::unlink(there.PathOf(written).c_str());
      }
      ::rmdir(dir.c_str());
      return;
    }
  }
  marks.keptIn = dir;
}

// The end-of-run step without its screen: the three files replace the
// earlier ones as one set (location 5), or go elsewhere.
bool WriteMarkFiles(Services& run, MarksState& marks) {
  marks.finished = true;
  const MarkFiles files = ComposeMarkFiles(marks);
  FileSet set(run.platform, kLargestReportFile);
  for (size_t i = 0; i < kReportSet.size(); ++i) {
    set.SeenAtStart(kReportSet[i], marks.setAtStart[i]);
  }
  DosError err = set.Stage(kDescriptionFile, files.des);
  if (err == dos::kOk) err = set.Stage(kHeaderListFile, files.txt);
  if (err == dos::kOk) err = set.Stage(kStoreFile, files.cur);
  if (err == dos::kOk) err = set.Commit();
  marks.earlierSetKeptIn = set.earlierKeptIn();
  if (CheckStep(run, ProgramLocation::kSaveMarks, err)) return true;
  KeepElsewhere(run.platform, marks, files);
  return false;
}

}  // namespace

void StartMarkFiles(Platform& platform, MarksState& marks, const LocalTime& startTime) {
  marks = MarksState{};
  marks.titleText = TitleText(startTime);
  marks.description.headerLines = {""};
  marks.headerList.headerLines = {"", kColumnLine, ""};
  marks.writer.Start(kDescriptionFile);
  BeginPage(marks, marks.description);
  // Seen under the lock: a set half replaced by another run is no set to
  // compare with, and one that another run is replacing counts as none.
  if (!platform.TryLockDirectory()) return;
  for (size_t i = 0; i < kReportSet.size(); ++i) {
    FileIdentity seen;
    if (platform.Identify(kReportSet[i], seen)) marks.setAtStart[i] = seen;
  }
  platform.UnlockDirectory();
}

std::vector<std::string> ReportSetNames() { return {kReportSet.begin(), kReportSet.end()}; }

int MarkedCount(const MarksState& marks) { return static_cast<int>(marks.items.size()); }

void MarkEntry(Services& run, MarksState& marks, const CurrentRate& rate,
               const CatalogRecord& shown, std::string_view catalogBase) {
  if (marks.finished) return;
  if (MarkedCount(marks) >= kMaxMarkedItems) {
    ShowWarning(run, "Limit of " + NumberText(kMaxMarkedItems) + " has been reached.");
    return;
  }
  const int sequence = MarkedCount(marks) + 1;
  marks.items.push_back(ItemFromRecord(rate, shown, catalogBase, sequence));
  AppendDescription(marks, shown, sequence);
  run.screen.PrintAt("*Marked*  #", 7, 60, run.attr.BrightAttr);
  run.screen.PrintAt(FormatNumber(sequence, 4), 7, 72, run.attr.BrightAttr);
}

std::string CloseDescriptionFile(MarksState& marks) {
  WriteRawLine(marks, marks.description, std::string(kDescriptionEndLine) + kFormFeed);
  return marks.writer.Close();
}

std::string SaveMarkedItems(const MarksState& marks) {
  std::string bytes;
  bytes.reserve(marks.items.size() * kMarkedItemBytes);
  for (const MarkedItem& item : marks.items) bytes += MarkedItemBytes(item);
  return bytes;
}

bool FinishMarkFiles(Services& run, MarksState& marks) {
  if (marks.finished) return true;
  Screen& s = run.screen;
  s.ClearWindow(4, 1, 5, 80, run.attr.NormalAttr);
  s.PrintAt(kMarkExplanation[0], 4, 1, run.attr.NormalAttr);
  s.PrintAt(kMarkExplanation[1], 5, 1, run.attr.NormalAttr);
  return WriteMarkFiles(run, marks);
}

void FinishMarkFilesQuietly(Services& run, MarksState& marks) {
  if (marks.finished || MarkedCount(marks) == 0) return;
  WriteMarkFiles(run, marks);
}

void KeepUnsavedMarks(Platform& platform, MarksState& marks) {
  if (!marks.finished && MarkedCount(marks) >= 1) {
    marks.finished = true;
    KeepElsewhere(platform, marks, ComposeMarkFiles(marks));
  }
  marks.writer.Discard();
}

}  // namespace librix
