/*
 * Runs one catalog's visit: it builds the index if needed, then alternates between the SEARCH
 * OPTIONS menu and a search pass until the user leaves or a step fails. VisitCatalog drives that
 * loop. ChooseSearch writes the chosen field and text into ctx.search, which outlives the visit,
 * while the CatalogVisit object carries what the rows show, so that RedrawVisit can paint them
 * again after a build has covered them.
 */
#include "search/visit.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/search_kinds.h"
#include "run/screen_texts.h"
#include "screen/field_editor.h"
#include "screen/menu.h"
#include "search/browse.h"
#include "search/function_keys.h"
#include "search/index_screens.h"
#include "search/search_loop.h"

namespace librix {
namespace {

// The SEARCH OPTIONS, in menu order: the search kinds' texts, and the
// visit's own items between them. An item's text also labels the search on
// row 24.
std::vector<std::string> SearchOptionTexts() {
  constexpr std::array<std::pair<int16_t, std::string_view>, 3> kOwnItems = {{
      {field::kContinueSame, " CONTINUE SAME    "},
      {field::kQuit, "      Quit        "},
      {field::kSeparator, "  ..............  "},
  }};
  std::vector<std::string> texts;
  // Items count from 1 and the vector from 0, so CONTINUE SAME, item 6, lands at index 5. The
  // vector grows to fit the highest item met, which lets items arrive in any order; a number that
  // nothing fills would stay an empty text.
  const auto put = [&texts](int16_t item, std::string_view text) {
    if (texts.size() < static_cast<size_t>(item)) texts.resize(static_cast<size_t>(item));
    texts[static_cast<size_t>(item - 1)] = text;
  };
  for (const SearchKind& kind : SearchKinds()) {
    if (!kind.optionText.empty()) put(kind.field, kind.optionText);
  }
  for (const auto& [item, text] : kOwnItems) put(item, text);
  return texts;
}

// Filled during static initialization, so SearchKinds() must not lean on a global of another
// source file that may not be constructed yet.
const std::vector<std::string> kSearchOptions = SearchOptionTexts();

constexpr MenuLayout kOptionsLayout{8, 2, 2, 13, 20};
constexpr int kPromptWidth = 12;

void PaintSelectLine(Context& ctx, int row) {
  const std::string select = "                   Select Option using";
  ctx.screen.PrintAt(select, row, 1, ctx.attr.NormalAttr);
  ctx.screen.PrintAt("\x18\x19", row, static_cast<int>(select.size()) + 4, ctx.attr.BrightAttr);
  ctx.screen.PrintAt(" then [ENTER] ", row, static_cast<int>(select.size()) + 8,
                     ctx.attr.NormalAttr);
}

// Rows 7 and 8: the catalog visited, and the rule under the head.
void PaintSelected(Context& ctx, const CatalogSlot& catalog) {
  ctx.screen.PrintAt(kRuleLine, 8, 1, ctx.attr.BrightAttr);
  ctx.screen.PrintAt("               Catalog Selected:", 7, 1, ctx.attr.NormalAttr);
  ctx.screen.PrintAt(MenuItem(catalog), 7, 35, ctx.attr.InverseAttr);
}

void PaintExplanation(Context& ctx, bool mark) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  s.ClearWindow(4, 1, 5, 80, a.NormalAttr);
  if (mark) {
    s.PrintAt(kMarkExplanation[0], 4, 1, a.NormalAttr);
    s.PrintAt(kMarkExplanation[1], 5, 1, a.NormalAttr);
    s.PrintAt("MARK", 4, 9, a.BrightAttr);
    s.PrintAt("[F2]", 4, 23, a.BrightAttr);
  } else {
    s.PrintAt("    CONTINUE SAME will continue the most recently specified search, even if", 4, 1,
              a.NormalAttr);
    s.PrintAt("    you switch to another catalog.     Catalogs with \xFB have been visited.", 5, 1,
              a.NormalAttr);
    // Each highlight is printed over the same characters of the plain line, so its column must
    // follow the wording: 53 characters stand before the mark in row 5, hence column 54.
    s.PrintAt("CONTINUE SAME", 4, 5, a.BrightAttr);
    s.PrintAt("\xFB", 5, 54, a.BrightAttr);
  }
}

// The search prompt on row 21; the field starts blank each time.
void PromptSearchText(Context& ctx) {
  Screen& s = ctx.screen;
  const std::string& itemText = kSearchOptions[ctx.search.SearchField - 1];
  const std::string prompt = " Enter Search string for:";
  s.PrintAt(prompt, 21, 1, ctx.attr.NormalAttr);
  s.PrintAt(itemText, 21, static_cast<int>(prompt.size()) + 2, ctx.attr.NormalAttr);
  std::string field(kPromptWidth, ' ');
  // Both columns follow from the text lengths: the 25-character prompt puts the item at column 27,
  // and an 18-character item puts the field at 25 + 18 + 4 = 47.
  s.LocateCursor(21, static_cast<int>(prompt.size() + itemText.size()) + 4);
  EditField(s, field, ctx.attr.BarAttr);
  s.HideCursor();
  ctx.search.SearchText = SearchTextFromTyped(field);
  // An empty text turns the search into View All, so a later CONTINUE SAME repeats that. The
  // option label on row 24 stays the one chosen in the menu.
  if (ctx.search.SearchText.empty()) {
    ctx.search.SearchField = field::kViewAll;
    ctx.search.SearchText = kAllText;
  }
}

enum class MenuOutcome { kSearch, kEndVisit, kExitRun };

// The SEARCH OPTIONS menu until a search is chosen or the visit ends.
MenuOutcome ChooseSearch(Context& ctx, CatalogVisit& visit) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  s.ClearWindow(9, 1, 25, 80, a.NormalAttr);
  visit.passLabel = {};
  visit.shownOption = 0;
  PaintSelectLine(ctx, 11);
  s.PrintAt("SEARCH OPTIONS", 9, 33, a.BrightAttr);
  int item = 0;
  for (;;) {
    const MenuChoice choice =
        MenuSelect(s, kSearchOptions, 1, a.BrightAttr, a.BarAttr, kOptionsLayout);
    item = choice.item;
    if (choice.key == keys::Esc) item = field::kQuit;
    if (const std::optional<Leave> leave = TakeFunctionKey(ctx, choice.key)) {
      return *leave == Leave::kExitRun ? MenuOutcome::kExitRun : MenuOutcome::kEndVisit;
    }
    if (item == field::kSeparator) continue;
    if (item == field::kQuit) return MenuOutcome::kEndVisit;
    break;
  }
  // CONTINUE SAME leaves both field and text in ctx.search alone, and the label painted below is
  // then that of the repeated search. Storing item 6 as the field would lose the search to repeat.
  if (item != field::kContinueSame) ctx.search.SearchField = static_cast<int16_t>(item);
  PaintExplanation(ctx, true);
  visit.fromMenu = true;
  visit.shownOption = ctx.search.SearchField;
  s.PrintAt(kSearchOptions[visit.shownOption - 1], 24, 28, a.NormalAttr);
  if (item == field::kContinueSame) return MenuOutcome::kSearch;
  if (ctx.search.SearchField == field::kViewAll) {
    ctx.search.SearchText = kAllText;
    return MenuOutcome::kSearch;
  }
  PromptSearchText(ctx);
  return MenuOutcome::kSearch;
}

// Row 24 during a search: the label of the search that ran last, the option
// chosen last, the search text.
void PaintSearchRow(Context& ctx, const CatalogVisit& visit) {
  Screen& s = ctx.screen;
  if (!visit.passLabel.empty()) s.PrintAt(visit.passLabel, 24, 1, ctx.attr.NormalAttr);
  if (visit.shownOption != 0) {
    s.PrintAt(kSearchOptions[visit.shownOption - 1], 24, 28, ctx.attr.NormalAttr);
  }
  s.PrintAt(ctx.search.SearchText, 24, 49, ctx.attr.InverseAttr);
}

}  // namespace

void RedrawVisit(Context& ctx, const CatalogVisit& visit) {
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;
  s.ClearWindow(2, 1, 8, 80, a.NormalAttr);
  s.PrintAt(kFunctionKeyLine, 2, 1, a.BrightAttr);
  PaintExplanation(ctx, visit.fromMenu);
  PaintSelected(ctx, visit.catalog);
  s.ClearWindow(9, 1, 25, 80, a.NormalAttr);
  s.PrintAt(kRuleLine, 23, 1, a.BrightAttr);
  PaintSearchRow(ctx, visit);
}

VisitEnd VisitCatalog(Context& ctx, int item, VisitStart start) {
  // Items 1 to 4 are the fixed menu entries, so item 5 is catalog 0. With 3 catalogs, items 5 to 7
  // pass and 8 returns at once, before anything is painted.
  if (item < 5 || item - 5 >= static_cast<int>(ctx.catalogs.size())) return VisitEnd::kMainMenu;
  CatalogSlot& catalog = ctx.catalogs[static_cast<size_t>(item - 5)];
  CatalogVisit visit(catalog);
  Screen& s = ctx.screen;
  const AttributeRoles& a = ctx.attr;

  s.ClearWindow(7, 1, 25, 80, a.NormalAttr);
  PaintSelected(ctx, catalog);
  PaintSelectLine(ctx, 10);

  // The last search runs at once when the catalog was chosen with Home, or
  // when Home answered its build.
  bool sameSearch = start == VisitStart::kLastSearch;
  if (catalog.indexState == IndexState::kNone || catalog.indexState == IndexState::kIndicatorOnly) {
    // The build paints its own screens.
    const BuildOutcome built = BuildIndex(ctx, catalog);
    if (built == BuildOutcome::kFailed) return VisitEnd::kFailed;
    sameSearch = built == BuildOutcome::kSameSearch;
  }

  s.PrintAt(kFunctionKeyLine, 2, 1, a.BrightAttr);
  SearchEnd end = SearchEnd::kEndVisit;
  for (;;) {
    PaintExplanation(ctx, false);
    visit.fromMenu = false;
    if (!sameSearch) {
      const MenuOutcome outcome = ChooseSearch(ctx, visit);
      if (outcome == MenuOutcome::kExitRun) return VisitEnd::kExitRun;
      if (outcome == MenuOutcome::kEndVisit) break;
    }
    s.ClearWindow(9, 1, 23, 80, a.NormalAttr);
    s.PrintAt(kRuleLine, 23, 1, a.BrightAttr);
    // An earlier search may have ended in show-next mode, which would show the first entry of this
    // one untested.
    visit.mode = SearchMode::kTestEach;
    PaintSearchRow(ctx, visit);
    s.ClearWindow(25, 1, 25, 80, a.NormalAttr);
    // A kind that the index does not hold is searched in the catalog itself.
    const bool indexed = catalog.indexState != IndexState::kNone &&
                         catalog.indexState != IndexState::kUnusable &&
                         IndexCanAnswer(ctx.search.SearchField);
    // The index state is read anew each round, as RunIndexedSearch may rebuild the index in
    // mid-visit. That function also accepts a state other than ready and then goes line by line
    // itself.
    end = indexed ? RunIndexedSearch(ctx, visit) : RunSequentialSearch(ctx, visit);
    if (end != SearchEnd::kRestart && end != SearchEnd::kBackToOptions) break;
    // Home repeats the search without the menu; Esc at an entry clears the flag, so the menu comes
    // back even in a visit that began with the last search.
    sameSearch = end == SearchEnd::kRestart;
  }
  catalog.visited = true;
  // Quitting the menu after an Esc at an entry leaves kBackToOptions here, which the default case
  // takes to the main menu like a finished search.
  switch (end) {
    case SearchEnd::kExitRun:
      return VisitEnd::kExitRun;
    case SearchEnd::kFailed:
      return VisitEnd::kFailed;
    default:
      return VisitEnd::kMainMenu;
  }
}

}  // namespace librix
