#include "shell/startup.h"

#include <algorithm>

#include "catalog/index.h"
#include "catalog/numbers.h"
#include "help/instructions.h"
#include "marks/marks.h"
#include "marks/report.h"
#include "platform/cp437.h"
#include "rates/rate_table.h"
#include "run/messages.h"

namespace librix {
namespace {

constexpr int kMemoryReserve = 2000;
constexpr int16_t kEntryLimitCap = 32766;
constexpr const char* kTitle = " LIBRIX v " LIBRIX_TITLE_VERSION " ";

// The start-up check of one catalog: its day number from its file stamp and
// its index state from an existing index file (ProgramLocation::kIndexHeader).
// False when that file could not be read.
bool CheckIndex(Context& ctx, CatalogSlot& slot) {
  slot.dayNumber = CatalogDayNumber(slot.stamp);
  slot.indexState = IndexState::kNone;
  if (!ctx.platform.Exists(slot.indexName)) return true;
  IndexHeader header;
  slot.indexState = IndexState::kReady;
  if (!CheckStep(ctx, ProgramLocation::kIndexHeader,
                 ReadIndexHeader(ctx.platform, slot.indexName, ctx.index, header))) {
    return false;
  }
  slot.indexState = IndexStateOf(header, slot.stamp, ctx.EntryLimit);
  return true;
}

// Start-up's part of the catalog list: names, stamps and index states.
bool ScanCatalogs(Context& ctx) {
  std::vector<std::string> names;
  if (!CheckStep(ctx, ProgramLocation::kCountCatalogs, ctx.platform.ListCatalogs(names))) {
    return false;
  }
  if (names.size() > static_cast<size_t>(kMaxCatalogs)) {
    ctx.screen.PrintAt(" Maximum *.CAT files = " + NumberText(kMaxCatalogs), 24, 5,
                       ctx.attr.NormalAttr);
    ShowWarning(ctx, "Too many Choices on this directory");
    ctx.endNotice =
        "more than " + std::to_string(kMaxCatalogs) + " catalogs (*.CAT) in this directory";
    return false;
  }
  if (names.empty()) {
    ShowWarning(ctx, "No *.CAT files on this directory");
    ctx.endNotice = "no catalogs (*.CAT) in this directory";
    return false;
  }
  ctx.err.ProgramLoc = ProgramLocation::kReadCatalogNames;
  SortCatalogNames(names);
  for (const std::string& name : names) {
    CatalogSlot slot;
    slot.fileName = name;
    slot.baseName = FileNameToCp437(name.substr(0, name.size() - 4));
    slot.indexName = IndexFileName(name);
    if (!CheckStep(ctx, ProgramLocation::kCatalogEntry, ctx.platform.Stat(name, slot.stamp))) {
      return false;
    }
    ctx.catalogs.push_back(slot);
    if (!CheckIndex(ctx, ctx.catalogs.back())) return false;
  }
  return true;
}

}  // namespace

int16_t ComputeEntryLimit(int64_t freeMemory) {
  const int64_t limit =
      (freeMemory - static_cast<int64_t>(kMarkedItemBytes) * kMaxMarkedItems - kMemoryReserve) /
      kIndexRecordBytes;
  return static_cast<int16_t>(std::clamp<int64_t>(limit, 0, kEntryLimitCap));
}

StartupResult StartUp(Context& ctx, const RunOptions& options) {
  Screen& screen = ctx.screen;

  // Working tables.
  ctx.rates = DefaultRateTable();
  ctx.catalogs.clear();
  LoadBuiltInInstructions(ctx.help);

  // Command line, cursor, attribute scheme.
  const bool monochrome = options.forceMonochrome || WantsMonochrome(options.commandLine);
  screen.HideCursor();
  ctx.attr = monochrome ? MonochromeScheme() : ColourScheme();

  ctx.help.helpFile = FindHelpFile(ctx.platform, options.installedHelpFile);
  ctx.help.helpFileMode = !ctx.help.helpFile.empty();
  // Earlier versions named a file's temporary after the file.
  EarlierTemporaries earlier{ReportSetNames(), {kIndexExtension}};
  earlier.targets.emplace_back(kRateFileName);
  ctx.platform.RemoveStaleTemporaries(ReportSetNames(), earlier);

  if (!CheckStep(ctx, ProgramLocation::kLoadRates, LoadRateTable(ctx.platform, ctx.rates))) {
    return StartupResult::kExit;
  }
  ctx.currentRate = ApplyDefaultRate(ctx.rates);
  if (ctx.currentRate.bytesPerMinute < MinBytesPerMinute) {
    ctx.currentRate.bytesPerMinute = MinBytesPerMinute;
  }

  StartMarkFiles(ctx.platform, ctx.marks, ctx.platform.Now());

  ctx.EntryLimit = ComputeEntryLimit(ctx.platform.FreeMemory());
  // Memory that the figures promised and the system would not give: no
  // entry fits, and every build ends as "not room in memory".
  if (!ctx.index.Reset(ctx.EntryLimit)) {
    ctx.EntryLimit = 0;
    ctx.index.Reset(0);
  }

  screen.ClearWindow(1, 1, 25, 80, ctx.attr.NormalAttr);
  const std::string title = kTitle;
  screen.PrintAt(title, 1, (80 - static_cast<int>(title.size())) / 2, ctx.attr.InverseAttr);

  return ScanCatalogs(ctx) ? StartupResult::kMainMenu : StartupResult::kExit;
}

}  // namespace librix
