#include "query/query_scan.h"

#include "catalog/dates.h"
#include "catalog/line_reader.h"
#include "catalog/numbers.h"
#include "catalog/scan.h"
#include "query/query_criteria.h"
#include "screen/memory_terminal.h"
#include "screen/screen.h"
#include "search/browse.h"

namespace librix {
namespace {

// The entry's own lines are kept in full for the export, up to this many
// bytes, so that a damaged file with one endless entry cannot take all memory;
// lines beyond it are left out of the texts (the record still has them).
constexpr size_t kEntryTextLimit = 1 << 20;

// The pass owner: finishes every entry the way the sequential search does,
// then tests it against the criteria.
class QueryOwner {
 public:
  QueryOwner(const CatalogSlot& slot, const QueryCriteria& criteria, const MatchHandler& onMatch)
      : catalog_(slot), visit_(catalog_), criteria_(criteria), onMatch_(onMatch) {}

  // Once the handler has had enough, no further line is read.
  bool BeforeLine(CatalogScan&) { return !stopped_; }

  bool AfterLine(CatalogScan& scan) {
    if (textBytes_ + scan.line.size() <= kEntryTextLimit) {
      lines_.emplace_back(scan.line);
      textBytes_ += scan.line.size();
    }
    if (scan.entryNumber >= 1 && RejectedAtSlot(criteria_, scan.slot - 1, scan.record)) {
      scan.skipUntilSlot = CatalogScan::kNextEntry;
    }
    return true;
  }

  void EndOfEntry(CatalogScan& scan) {
    scan.ParseHeader();
    if (scan.skipEntry) {
      scan.skipEntry = false;
    } else {
      CatalogRecord& record = scan.record;
      record.avgPerWeek =
          AveragePerWeek(ReadNumber(std::string_view(record.Slot(2)).substr(37, 5)), record.weeksOld);
      DecorateEntry(visit_, record);
      if (SelectsEntry(criteria_, record, lines_) && !onMatch_(record, lines_)) stopped_ = true;
    }
    scan.entryBytes = 0;
    scan.ClearSlots();
    scan.slot = 1;
    lines_.clear();
    textBytes_ = 0;
  }

 private:
  CatalogSlot catalog_;
  CatalogVisit visit_;
  const QueryCriteria& criteria_;
  const MatchHandler& onMatch_;
  bool stopped_ = false;
  std::vector<std::string> lines_;
  size_t textBytes_ = 0;
};

}  // namespace

std::string QueryCatalog(Platform& platform, const CatalogSlot& slot,
                         const QueryCriteria& criteria, const MatchHandler& onMatch) {
  // The scan paints its counters as it goes; here nobody looks at them.
  MemoryTerminal terminal;
  Screen screen(terminal);
  const AttributeRoles attr = ColourScheme();
  CatalogScan scan(screen, attr);
  LineReader reader(platform);
  QueryOwner owner(slot, criteria, onMatch);

  scan.Start(slot.dayNumber);
  if (RunScan(scan, reader, slot.fileName, owner) == ScanEnd::kEndOfFile) owner.EndOfEntry(scan);
  if (!scan.badFormat) return "";
  if (!scan.currentLine.empty() && scan.currentLine[0] == '[') {
    return "not a catalog: its first header line has no \"Lib\"";
  }
  if (scan.lineCount > 50) return "not a catalog: no header line in the first 51 lines";
  if (scan.lineCount == 0) return "not a catalog: the file is empty";
  return "not a catalog: no header line";
}

}  // namespace librix
