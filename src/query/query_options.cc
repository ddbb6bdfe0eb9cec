#include "query/query_options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/dates.h"
#include "catalog/search_kinds.h"
#include "catalog/search_spec.h"
#include "catalog/text_rule.h"
#include "platform/cp437.h"
#include "platform/showable_name.h"

namespace librix {
namespace {

// getopt_long's code of the first criterion option; kFirstCriterion + i is
// CriterionKinds()[i]. The other options without a short form have codes
// below it (kOwnCodes + their row).
constexpr int kOwnCodes = 256;
constexpr int kFirstCriterion = 512;

// The search kinds that librix-query has an option for, in their order.
const std::vector<const SearchKind*>& CriterionKinds() {
  static const std::vector<const SearchKind*> kinds = [] {
    std::vector<const SearchKind*> list;
    for (const SearchKind& kind : SearchKinds()) {
      if (!kind.queryOption.empty()) list.push_back(&kind);
    }
    return list;
  }();
  return kinds;
}

// A criterion as typed, turned into what is compared once every option is
// known (--raw and -i may come after it).
struct TypedCriterion {
  std::string option;      // as messages name it: "--keyword", "-e"
  const SearchKind* kind;  // nullptr for -e
  std::string value;       // a threshold's number already read
};

// What the options have said so far.
struct Parsing {
  explicit Parsing(QueryOptions& o) : options(o) {}
  QueryOptions& options;
  bool count = false;
  QueryListing names = QueryListing::kEntries;  // -l or -L, the last given
  bool quiet = false;
  bool tableGiven = false;
  std::vector<TypedCriterion> criteria;
  std::string error;
};

// One option: its long name (nullptr: a short one only), its short letter
// (0: a long one only), whether it takes a value, and what it sets. The
// action returns false with p.error set on a value it refuses.
struct OptionRow {
  const char* name;
  char letter;
  bool takesValue;
  bool (*apply)(Parsing& p, std::string_view value);
};

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // With " 12 " the first is 1 and the last 2, so 2 - 1 + 1 = 2 characters stay.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole decimal number, optionally signed, blanks around it allowed. One
// beyond 32 bits is held at that end: no catalog column holds more, so every
// comparison gives what the number itself would.
bool ReadWholeNumber(std::string_view text, int32_t& number) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int64_t magnitude = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // The cap at 2^32 lets digits of any length run through without overflowing 64 bits, yet still
    // lies outside the 32-bit range. "99999999999" stays at 4294967296 and is clamped to
    // 2147483647; with a minus sign it becomes -2147483648.
    magnitude = std::min<int64_t>(magnitude * 10 + (c - '0'), int64_t{1} << 32);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  number = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  return true;
}

// "YYYY-MM-DD", a real day of 1900 or later, as a day number of the ages'
// calendar.
bool ReadIsoDate(std::string_view text, int32_t& dayNumber) {
  // The fixed length and dash positions demand leading zeros: "1995-3-7" is refused, "1995-03-07"
  // is read.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  const auto digits = [&](size_t from, size_t count, int32_t& out) {
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day)) return false;
  // The month must be known to be in range before it indexes kDays below.
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  constexpr std::array<int32_t, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // February stands at 29 in the table and the leap rule takes that day back: 1900-02-29 is
  // refused, as 1900 divides by 100 but not by 400, while 2000-02-29 passes.
  if (day > kDays[static_cast<size_t>(month - 1)] || (month == 2 && day == 29 && !leap)) {
    return false;
  }
  dayNumber = DayNumber(year - 1900, month, day);
  return true;
}

// A value as a message shows it: an empty one as ''.
std::string Shown(std::string_view value) {
  return value.empty() ? std::string("''") : std::string(value);
}

// What getopt_long would have printed for the word it refused (its own
// printing is off: it would write the word's bytes to the terminal as they
// are). `code` is optopt: the refused short option, the value of a long
// option given an argument it does not take or lacking one it needs, or 0
// for a long option unknown or ambiguous.
std::string RefusedOption(const std::vector<option>& longOptions, std::string_view shortOptions,
                          std::string_view word, int code) {
  const auto named = [&](const option& o) { return "'--" + std::string(o.name) + "'"; };
  std::string_view name = word.starts_with("--") ? word.substr(2) : std::string_view();
  name = name.substr(0, name.find('='));
  if (code != 0) {
    // A long option that takes no argument and was given one, or needs one
    // and has none: the one of that code the word names (the whole name,
    // or else the first it abbreviates).
    const option* found = nullptr;
    for (const option& o : longOptions) {
      if (o.name == nullptr || o.val != code || !word.starts_with("--")) continue;
      if (o.name == name) {
        found = &o;
        break;
      }
      if (found == nullptr && std::string_view(o.name).starts_with(name)) found = &o;
    }
    if (found != nullptr) {
      return "option " + named(*found) +
             (found->has_arg == no_argument ? " doesn't allow an argument"
                                            : " requires an argument");
    }
    const std::string letter(1, static_cast<char>(code));
    // A short option that takes a value and is refused has none.
    const size_t at = shortOptions.find(letter);
    if (at != std::string::npos && at + 1 < shortOptions.size() && shortOptions[at + 1] == ':') {
      return "option requires an argument -- '" + letter + "'";
    }
    return "invalid option -- '" + letter + "'";
  }
  // As getopt_long decides: the first option the word abbreviates, then
  // every later one that means something else.
  const option* first = nullptr;
  std::string others;
  for (const option& o : longOptions) {
    if (o.name == nullptr || !std::string_view(o.name).starts_with(name)) continue;
    if (first == nullptr) {
      first = &o;
    } else if (o.has_arg != first->has_arg || o.val != first->val) {
      others += " " + named(o);
    }
  }
  if (first != nullptr && !others.empty()) {
    return "option '" + std::string(word) + "' is ambiguous; possibilities: " + named(*first) +
           others;
  }
  return "unrecognized option '" + std::string(word) + "'";
}

// One help line: the option's words, padded to the column where what it
// does begins.
std::string HelpLine(std::string_view words, size_t width, std::string_view what) {
  std::string line = "      " + std::string(words);
  line.resize(std::max(line.size() + 1, width), ' ');
  return line + std::string(what) + "\n";
}

// The help's lines of the criteria, as the search kinds give them: the
// texts of librix's own kinds, those of librix-query's, then the thresholds
// a pair a line.
std::string CriteriaHelp() {
  constexpr size_t kTextColumn = 27;
  constexpr size_t kThresholdColumn = 37;
  std::string help;
  const auto textLines = [&](bool librixOwn) {
    for (const SearchKind& kind : SearchKinds()) {
      if (kind.queryOption.empty() || kind.test != KindTest::kText) continue;
      if ((kind.reach == Reach::kSlot) != librixOwn) continue;
      help += HelpLine("--" + std::string(kind.queryOption) + " TEXT", kTextColumn, kind.queryHelp);
      if (kind.field == field::kKeyword) {
        help += HelpLine("--all-keyword-lines", kTextColumn,
                         "--keyword also looks in the continuation lines");
      }
    }
  };
  help +=
      "These texts are trimmed and upper-cased (a to z), then must occur in the line\n"
      "as librix tests it:\n";
  textLines(true);
  help += "These texts are taken as typed and looked for in the entry's lines whole:\n";
  textLines(false);
  help +=
      "  -e TEXT                  in any line too; of several -e, any one (grep's OR)\n"
      "Each text is UTF-8 (with --raw, code page 437 bytes), compared byte for byte:\n"
      "  -i, --ignore-case        letters alike in either case, accented ones too\n"
      "  -w, --word               a whole word only: not beside a letter, digit or _\n";
  help += "Thresholds, inclusive; N is a whole number such as 1000:\n";
  for (const SearchKind& least : SearchKinds()) {
    if (least.queryOption.empty() || least.test != KindTest::kAtLeast) continue;
    for (const SearchKind& most : SearchKinds()) {
      if (most.test != KindTest::kAtMost || most.figure != least.figure) continue;
      const std::string words =
          "--" + std::string(least.queryOption) + " N, --" + std::string(most.queryOption) + " N";
      help += HelpLine(words, kThresholdColumn, least.queryHelp);
    }
  }
  return help;
}

// A word among `choices`, for the option `option` whose values are `what`:
// "--format: unknown format: xml (text, csv, json or cat)".
template <typename T, size_t N>
bool Choose(Parsing& p, std::string_view option, std::string_view what, std::string_view value,
            const std::array<std::pair<std::string_view, T>, N>& choices, T& out) {
  for (const auto& [word, choice] : choices) {
    if (word == value) {
      out = choice;
      return true;
    }
  }
  std::string words;
  for (size_t i = 0; i < N; ++i) {
    words += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(choices[i].first);
  }
  p.error = std::string(option) + ": unknown " + std::string(what) + ": " + Shown(value) + " (" +
            words + ")";
  return false;
}

constexpr std::array<std::pair<std::string_view, QueryFormat>, 5> kFormats = {{
    {"text", QueryFormat::kText},
    {"csv", QueryFormat::kCsv},
    {"json", QueryFormat::kJson},
    {"cat", QueryFormat::kCat},
    {"sql", QueryFormat::kSql},
}};

// A table name that --format sql can write quoted: UTF-8 without control
// characters, and not one of SQLite's own.
bool CheckTableName(std::string_view name, std::string& error) {
  if (name.empty()) {
    error = "--table: the name is empty";
    return false;
  }
  // ShowableName keeps exactly the names made of printable UTF-8.
  if (ShowableName(name) != name) {
    error = "--table: not a name of printable UTF-8 characters: " + std::string(name);
    return false;
  }
  std::string lower(name.substr(0, 7));
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "sqlite_") {
    error = "--table: names beginning with sqlite_ are SQLite's own: " + std::string(name);
    return false;
  }
  return true;
}
constexpr std::array<std::pair<std::string_view, CatalogLayout>, 3> kLayouts = {{
    {"long", CatalogLayout::kLong},
    {"1990", CatalogLayout::k1990},
    {"1984", CatalogLayout::k1984},
}};
constexpr std::array<std::pair<std::string_view, QuerySort>, 5> kSortKeys = {{
    {"date", QuerySort::kDate},
    {"count", QuerySort::kCount},
    {"size", QuerySort::kSize},
    {"name", QuerySort::kName},
    {"user", QuerySort::kUser},
}};

// A flag's action: it sets the member `Flag` of what it reaches.
template <auto Flag>
bool SetOption(Parsing& p, std::string_view) {
  p.options.*Flag = true;
  return true;
}
template <auto Flag>
bool SetCriteria(Parsing& p, std::string_view) {
  p.options.criteria.*Flag = true;
  return true;
}

// Every option but the criteria of the search kinds, in the order getopt_long
// weighs an abbreviation (an abbreviated name is the first row it begins).
const std::vector<OptionRow>& OptionRows() {
  static const std::vector<OptionRow> rows = {
      {"count", 'c', false, [](Parsing& p, std::string_view) { return p.count = true; }},
      {"files-with-matches", 'l', false,
       [](Parsing& p, std::string_view) {
         p.names = QueryListing::kNames;
         return true;
       }},
      {"files-without-match", 'L', false,
       [](Parsing& p, std::string_view) {
         p.names = QueryListing::kMissing;
         return true;
       }},
      {"total", 0, false, SetOption<&QueryOptions::total>},
      {"null", 'Z', false, SetOption<&QueryOptions::nullNames>},
      {"entry-number", 'n', false, SetOption<&QueryOptions::entryNumbers>},
      {"fields", 0, true,
       [](Parsing& p, std::string_view v) {
         if (!ParseColumns(v, p.options.fields, p.error)) {
           p.error = "--fields: " + p.error;
           return false;
         }
         p.options.fieldsGiven = true;
         return true;
       }},
      {"table", 0, true,
       [](Parsing& p, std::string_view v) {
         if (!CheckTableName(v, p.error)) return false;
         p.options.table = v;
         p.tableGiven = true;
         return true;
       }},
      {"quiet", 'q', false, [](Parsing& p, std::string_view) { return p.quiet = true; }},
      {"silent", 'q', false, [](Parsing& p, std::string_view) { return p.quiet = true; }},
      {"invert-match", 'v', false, SetCriteria<&QueryCriteria::invert>},
      {"version", 'V', false, SetOption<&QueryOptions::version>},
      {"help", 'h', false, SetOption<&QueryOptions::help>},
      {"format", 0, true,
       [](Parsing& p, std::string_view v) {
         return Choose(p, "--format", "format", v, kFormats, p.options.format);
       }},
      {"raw", 0, false, SetOption<&QueryOptions::raw>},
      {"as-of", 0, true,
       [](Parsing& p, std::string_view v) {
         int32_t day = 0;
         if (!ReadIsoDate(v, day)) {
           p.error = "--as-of: not a date (YYYY-MM-DD): " + Shown(v);
           return false;
         }
         p.options.asOfDay = day;
         return true;
       }},
      {"all-keyword-lines", 0, false, SetCriteria<&QueryCriteria::allKeywordLines>},
      {"layout", 0, true,
       [](Parsing& p, std::string_view v) {
         CatalogLayout layout = CatalogLayout::kLong;
         if (!Choose(p, "--layout", "layout", v, kLayouts, layout)) return false;
         p.options.layout = layout;
         return true;
       }},
      {"sort", 0, true,
       [](Parsing& p, std::string_view v) {
         return Choose(p, "--sort", "key", v, kSortKeys, p.options.sort);
       }},
      {"reverse", 'r', false, SetOption<&QueryOptions::reverse>},
      {"unique", 0, false, SetOption<&QueryOptions::unique>},
      // grep's selection habits.
      {nullptr, 'e', true,
       [](Parsing& p, std::string_view v) {
         p.criteria.push_back({"-e", nullptr, std::string(v)});
         return true;
       }},
      {"ignore-case", 'i', false,
       [](Parsing& p, std::string_view) { return p.options.criteria.rule.ignoreCase = true; }},
      {"word", 'w', false,
       [](Parsing& p, std::string_view) { return p.options.criteria.rule.wholeWord = true; }},
      {"max-count", 'm', true,
       [](Parsing& p, std::string_view v) {
         // As grep: a negative number sets no limit.
         int32_t n = 0;
         if (!ReadWholeNumber(v, n)) {
           p.error = "invalid max count";
           return false;
         }
         p.options.maxCount = n < 0 ? std::nullopt : std::optional<int64_t>(n);
         return true;
       }},
      {"no-messages", 's', false, SetOption<&QueryOptions::noFileMessages>},
  };
  return rows;
}

// The code getopt_long gives row `i`.
int CodeOf(const std::vector<OptionRow>& rows, size_t i) {
  return rows[i].letter != 0 ? rows[i].letter : kOwnCodes + static_cast<int>(i);
}

std::vector<option> LongOptions() {
  std::vector<option> options;
  const std::vector<OptionRow>& rows = OptionRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].name == nullptr) continue;
    options.push_back({rows[i].name, rows[i].takesValue ? required_argument : no_argument, nullptr,
                       CodeOf(rows, i)});
  }
  const std::vector<const SearchKind*>& kinds = CriterionKinds();
  for (size_t i = 0; i < kinds.size(); ++i) {
    // The options are literals, so their views end in a null byte.
    options.push_back({kinds[i]->queryOption.data(), required_argument, nullptr,
                       kFirstCriterion + static_cast<int>(i)});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

std::string ShortOptions() {
  std::string letters;
  for (const OptionRow& row : OptionRows()) {
    if (row.letter == 0 || letters.find(row.letter) != std::string::npos) continue;
    letters += row.letter;
    if (row.takesValue) letters += ':';
  }
  return letters;
}

// A criterion option of the search kinds: a threshold's number is read at
// once, a text kept as typed.
bool TakeCriterion(Parsing& p, const SearchKind& kind, std::string_view value) {
  const std::string option = "--" + std::string(kind.queryOption);
  if (kind.test == KindTest::kText) {
    p.criteria.push_back({option, &kind, std::string(value)});
    return true;
  }
  int32_t number = 0;
  if (!ReadWholeNumber(value, number)) {
    p.error = option + ": not a number: " + Shown(value);
    return false;
  }
  p.criteria.push_back({option, &kind, std::to_string(number)});
  return true;
}

// The code page 437 text of a criterion typed in UTF-8 (with --raw, its bytes).
bool InCodePage(const Parsing& p, const TypedCriterion& typed, std::string& text,
                std::string& error) {
  if (p.options.raw) {
    text = typed.value;
    return true;
  }
  char32_t lacking = 0;
  std::optional<std::string> converted = Utf8ToCp437(typed.value, lacking);
  if (converted) {
    text = std::move(*converted);
    return true;
  }
  if (lacking == 0) {
    error = typed.option + ": not UTF-8 (--raw takes the bytes as they are): " + typed.value;
    return false;
  }
  std::string character;
  AppendUtf8(character, lacking);
  std::array<char, 16> code{};
  std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(lacking));
  error = typed.option + ": not in code page 437: '" + character + "' (" + code.data() + ")";
  return false;
}

// The criteria as compared: code page 437; the texts of librix's own kinds
// trimmed and upper-cased as at the search prompt (an empty one searches
// every entry), those of librix-query's kinds and of -e as typed; folded
// with -i.
bool FinishCriteria(Parsing& p) {
  QueryCriteria& criteria = p.options.criteria;
  for (const TypedCriterion& typed : p.criteria) {
    if (typed.kind != nullptr && typed.kind->test != KindTest::kText) {
      criteria.specs.push_back(SearchSpec{typed.kind->field, typed.value});
      continue;
    }
    std::string text;
    if (!InCodePage(p, typed, text, p.error)) return false;
    if (criteria.rule.ignoreCase) text = FoldedText(text);
    if (typed.kind == nullptr) {
      criteria.anyTexts.push_back(std::move(text));
      continue;
    }
    if (typed.kind->reach == Reach::kSlot) text = SearchTextFromTyped(text);
    if (text.empty()) continue;
    criteria.specs.push_back(SearchSpec{typed.kind->field, std::move(text)});
  }
  return true;
}

}  // namespace

bool ParseQueryArgs(const std::vector<std::string>& args, QueryOptions& options,
                    std::string& error) {
  options = QueryOptions{};
  error.clear();
  // getopt_long names the program by argv[0] in its messages.
  std::vector<std::string> words = {"librix-query"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::vector<option> longOptions = LongOptions();
  const std::string shortOptions = ShortOptions();
  const std::vector<OptionRow>& rows = OptionRows();
  const std::vector<const SearchKind*>& kinds = CriterionKinds();

  Parsing p(options);
  optind = 0;  // glibc: start afresh, as for a new program
  opterr = 0;
  for (;;) {
    // The word getopt_long works in: a refused long option has moved optind past it.
    const int before = optind == 0 ? 1 : optind;
    const int c = getopt_long(static_cast<int>(words.size()), argv.data(), shortOptions.c_str(),
                              longOptions.data(), nullptr);
    if (c == -1) break;
    if (c == '?') {
      const int at = optind > before ? optind - 1 : before;
      error = RefusedOption(longOptions, shortOptions, argv[static_cast<size_t>(at)], optopt);
      return false;
    }
    const std::string_view value = optarg != nullptr ? optarg : "";
    bool taken = false;
    if (c >= kFirstCriterion && c < kFirstCriterion + static_cast<int>(kinds.size())) {
      taken = TakeCriterion(p, *kinds[static_cast<size_t>(c - kFirstCriterion)], value);
    } else {
      size_t i = 0;
      while (i < rows.size() && CodeOf(rows, i) != c) ++i;
      if (i == rows.size()) {
        p.error = "unexpected option";  // no option gives such a code
      } else {
        taken = rows[i].apply(p, value);
      }
    }
    if (!taken) {
      error = p.error;
      return false;
    }
  }
  for (size_t i = static_cast<size_t>(optind); i < words.size(); ++i) {
    options.catalogs.emplace_back(argv[i]);
  }
  if (options.reverse && options.sort == QuerySort::kNone) {
    error = "-r: reverses the order of --sort, which is not given";
    return false;
  }
  if (!FinishCriteria(p)) {
    error = p.error;
    return false;
  }
  if (p.tableGiven && options.format != QueryFormat::kSql) {
    error = "--table: names the table of --format sql, which is not given";
    return false;
  }
  if (options.format == QueryFormat::kCat && (options.fieldsGiven || options.entryNumbers)) {
    error = std::string(options.fieldsGiven ? "--fields" : "-n") +
            ": a catalog (--format cat) has its own layout";
    return false;
  }
  if (options.total && !p.count) {
    error = "--total: adds to the counts of -c, which is not given";
    return false;
  }
  if (!options.fieldsGiven) options.fields = DefaultColumns(options.entryNumbers);
  // As in grep: -q above -l and -L above -c.
  options.listing = p.quiet                             ? QueryListing::kQuiet
                    : p.names != QueryListing::kEntries ? p.names
                    : p.count                           ? QueryListing::kCount
                                                        : QueryListing::kEntries;
  return true;
}

std::string QueryUsageHint() {
  return "Usage: librix-query [OPTION]... [CATALOG]...\n"
         "Try 'librix-query --help' for more information.\n";
}

std::string QueryUsage() {
  return "Usage: librix-query [OPTION]... [CATALOG]...\n"
         "Search CompuServe forum library catalogs (*.CAT) and write the entries that\n"
         "meet every criterion to standard output. The library captures of 1984 and\n"
         "1990 are read too, and --format cat writes any selection as a catalog.\n"
         "\n"
         "CATALOG is a catalog file, a directory (its *.CAT files, in the order librix\n"
         "lists them) or - for standard input. With none, standard input is read when\n"
         "it is a pipe or a file, else the current directory is searched.\n"
         "\n"
         "Criteria (all must hold; none selects every entry).\n" +
         CriteriaHelp() +
         "      --as-of YYYY-MM-DD   count ages to this day, not to the file's date\n"
         "  -v, --invert-match       select the entries that do NOT meet the criteria\n"
         "  -m, --max-count N        stop reading a catalog after N selected entries\n"
         "\n"
         "Output:\n"
         "      --format text        each entry as librix shows it (the default)\n"
         "      --format csv         RFC 4180 with a header row\n"
         "      --format json        JSON Lines\n"
         "      --format cat         a catalog in the long-description layout (CR LF),\n"
         "                           which librix opens: save it as NAME.CAT\n"
         "      --format sql         SQL that replaces a table with the entries, typed\n"
         "                           columns, in one transaction: pipe it into sqlite3\n"
         "      --table NAME         the table of --format sql (entries)\n"
         "      --fields LIST        the columns of CSV, JSON and SQL, and of text as one\n"
         "                           line per entry with a tab between values, in the\n"
         "                           order given: catalog, entry, offset, library, file,\n"
         "                           type, user, date, date_iso, bytes, count, weeks,\n"
         "                           avg_per_week, title, keywords, description\n"
         "  -n, --entry-number       each entry's number in its catalog and the byte\n"
         "                           offset of its header line: columns entry and offset,\n"
         "                           or NUMBER:OFFSET: before each line of text\n"
         "      --layout LAYOUT      read every catalog as long, 1990 (the 1990 library\n"
         "                           capture) or 1984 (the 1984 Data Library), not as its\n"
         "                           first lines tell\n"
         "      --sort KEY           in the order of date, count, size, name or user;\n"
         "                           equal keys keep the order read\n"
         "  -r, --reverse            the --sort key's order turned round\n"
         "      --unique             leave out an entry whose name, size and date equal\n"
         "                           an earlier one's\n"
         "      --raw                text and CSV in the catalog's own bytes (code page\n"
         "                           437), not UTF-8; a terminal still gets UTF-8\n"
         "  -c, --count              only the number of selected entries: the bare number\n"
         "                           for one catalog, NAME:COUNT lines for several\n"
         "      --total              after the -c lines, one more: total:N\n"
         "  -l, --files-with-matches only the name of each catalog with a selected entry\n"
         "  -L, --files-without-match  only the name of each catalog without one\n"
         "  -Z, --null               end each name of -l and -L with NUL, and put NUL\n"
         "                           between the name and the count of -c\n"
         "                           (-c, -l and -L write these lines in every format;\n"
         "                           the names as their bytes are, except to a terminal)\n"
         "  -q, --quiet, --silent    nothing; stop at the first selected entry\n"
         "  -s, --no-messages        no message about a file that cannot be read or is\n"
         "                           no catalog (the exit status still tells)\n"
         "  -h, --help               this text\n"
         "  -V, --version            the version\n"
         "\n"
         "Exit status: 0 when an entry was selected, 1 when none was, 2 on an error\n"
         "(with -q, 0 as soon as an entry is selected, even after an error).\n"
         "See librix-query(1).\n";
}

}  // namespace librix
