#include "shell/startup.h"

#include <algorithm>

#include "catalog/index.h"
#include "catalog/numbers.h"
#include "help/instructions.h"
#include "marks/marks.h"
#include "platform/cp437.h"
#include "shell/messages.h"

namespace librix {
namespace {

constexpr int kMarkedItemBytes = 64;
constexpr int kMaxMarkedItems = 100;
constexpr int kIndexEntryBytes = 108;
constexpr int kMemoryReserve = 2000;
constexpr int16_t kEntryLimitCap = 32766;
constexpr const char* kTitle = " LIBRIX v 1.11 ";

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string SortKey(const std::string& name) {
  std::string key = UpperAscii(name);
  if (key.size() < 12) key.resize(12, ' ');
  return key;
}

std::string MenuItemFor(const std::string& baseName) {
  std::string item = "  " + baseName;
  item.resize(12, ' ');
  return item;
}

// Start-up's part of the catalog list: names, stamps and index states.
bool ScanCatalogs(Context& ctx) {
  std::vector<std::string> names;
  if (!CheckStep(ctx, 1, ctx.platform.ListCatalogs(names))) return false;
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
  ctx.err.ProgramLoc = 2;
  SortCatalogNames(names);
  for (const std::string& name : names) {
    CatalogSlot slot;
    slot.fileName = name;
    slot.baseName = FileNameToCp437(name.substr(0, name.size() - 4));
    slot.indexName = IndexFileName(name);
    slot.menuItem = MenuItemFor(slot.baseName);
    if (!CheckStep(ctx, 3, ctx.platform.Stat(name, slot.stamp))) return false;
    ctx.catalogs.push_back(slot);
    CheckIndex(ctx, ctx.catalogs.back());
    if (ctx.err.FatalError) return false;
    ctx.menuItems.push_back(ctx.catalogs.back().menuItem);
  }
  return true;
}

}  // namespace

int16_t ComputeEntryLimit(int64_t freeMemory) {
  const int64_t limit =
      (freeMemory - int64_t{kMarkedItemBytes} * kMaxMarkedItems - kMemoryReserve) / kIndexEntryBytes;
  return static_cast<int16_t>(std::clamp<int64_t>(limit, 0, kEntryLimitCap));
}

std::string IndexFileName(const std::string& catalogFileName) {
  std::string name = catalogFileName.substr(0, catalogFileName.size() - 3);
  const std::string_view ext = std::string_view(catalogFileName).substr(catalogFileName.size() - 3);
  const char upper[] = "INX";
  const char lower[] = "inx";
  for (int i = 0; i < 3; ++i) name += (ext[i] >= 'a' && ext[i] <= 'z') ? lower[i] : upper[i];
  return name;
}

void SortCatalogNames(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return SortKey(a) < SortKey(b);
  });
}

StartupResult StartUp(Context& ctx, const RunOptions& options) {
  Screen& screen = ctx.screen;

  // Working tables and the fixed menu items.
  ctx.rates = DefaultRateTable();
  ctx.catalogs.clear();
  ctx.menuItems = {"    Exit    ", "Instructions", "Change Rates", "  ........  "};
  LoadBuiltInInstructions(ctx);

  // Command line, cursor, attribute scheme.
  ctx.monochrome = options.forceMonochrome || WantsMonochrome(options.commandLine);
  screen.HideCursor();
  ctx.attr = ctx.monochrome ? MonochromeScheme() : ColourScheme();

  ctx.helpFileMode = ctx.platform.Exists("LIBRIX.HLP");
  ctx.platform.RemoveStaleTemporaries();

  if (!CheckStep(ctx, 0, LoadRateTable(ctx.platform, ctx.rates))) return StartupResult::kExit;
  ctx.currentRate = ApplyDefaultRate(ctx.rates);
  if (ctx.currentRate.bytesPerMinute < MinBytesPerMinute) {
    ctx.currentRate.bytesPerMinute = MinBytesPerMinute;
  }

  ctx.startTime = ctx.platform.Now();
  StartMarkFiles(ctx);

  ctx.EntryLimit = ComputeEntryLimit(ctx.platform.FreeMemory());
  // Memory that the figures promised and the system would not give: no
  // entry fits, and every build ends as "not room in memory".
  if (!ctx.index.Reset(ctx.EntryLimit)) {
    ctx.EntryLimit = 0;
    ctx.index.Reset(0);
  }
  ctx.entryLimitText = FormatNumber(ctx.EntryLimit, 6);

  screen.ClearWindow(1, 1, 25, 80, ctx.attr.NormalAttr);
  const std::string title = kTitle;
  screen.PrintAt(title, 1, (80 - static_cast<int>(title.size())) / 2, ctx.attr.InverseAttr);

  return ScanCatalogs(ctx) ? StartupResult::kMainMenu : StartupResult::kExit;
}

}  // namespace librix
