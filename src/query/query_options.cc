#include "query/query_options.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/dates.h"
#include "catalog/search_kinds.h"
#include "catalog/search_spec.h"
#include "platform/showable_name.h"

namespace librix {
namespace {

// Each criterion option and the search option of the interactive program
// whose matching rule it applies; a threshold takes a number.
struct CriterionOption {
  const char* name;
  int16_t searchField;
  bool number;
};

// The search kinds that librix-query has an option for, in their order.
const std::vector<CriterionOption>& Criteria() {
  static const std::vector<CriterionOption> criteria = [] {
    std::vector<CriterionOption> list;
    for (const SearchKind& kind : SearchKinds()) {
      // The options are literals, so their views end in a null byte.
      if (kind.queryOption.empty()) continue;
      list.push_back({kind.queryOption.data(), kind.field, kind.test != KindTest::kText});
    }
    return list;
  }();
  return criteria;
}

// getopt_long's codes of the options without a short form.
enum LongOnly : int {
  kFormat = 256,
  kRaw,
  kAsOf,
  kAllKeywordLines,
  kLayout,
  kSort,
  kUnique,
  kTotal,
  kFields,
  kTable,
  kFirstCriterion,  // kFirstCriterion + i is Criteria()[i]
};

std::vector<option> LongOptions() {
  std::vector<option> options = {
      {"count", no_argument, nullptr, 'c'},
      {"files-with-matches", no_argument, nullptr, 'l'},
      {"files-without-match", no_argument, nullptr, 'L'},
      {"total", no_argument, nullptr, kTotal},
      {"null", no_argument, nullptr, 'Z'},
      {"entry-number", no_argument, nullptr, 'n'},
      {"fields", required_argument, nullptr, kFields},
      {"table", required_argument, nullptr, kTable},
      {"quiet", no_argument, nullptr, 'q'},
      {"silent", no_argument, nullptr, 'q'},
      {"invert-match", no_argument, nullptr, 'v'},
      {"version", no_argument, nullptr, 'V'},
      {"help", no_argument, nullptr, 'h'},
      {"format", required_argument, nullptr, kFormat},
      {"raw", no_argument, nullptr, kRaw},
      {"as-of", required_argument, nullptr, kAsOf},
      {"all-keyword-lines", no_argument, nullptr, kAllKeywordLines},
      {"layout", required_argument, nullptr, kLayout},
      {"sort", required_argument, nullptr, kSort},
      {"reverse", no_argument, nullptr, 'r'},
      {"unique", no_argument, nullptr, kUnique},
  };
  const std::vector<CriterionOption>& criteria = Criteria();
  for (size_t i = 0; i < criteria.size(); ++i) {
    options.push_back(
        {criteria[i].name, required_argument, nullptr, kFirstCriterion + static_cast<int>(i)});
  }
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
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
  if (year < 1900 || month < 1 || month > 12 || day < 1) return false;
  constexpr std::array<int32_t, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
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
std::string RefusedOption(const std::vector<option>& longOptions, std::string_view word, int code) {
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
    return "invalid option -- '" + std::string(1, static_cast<char>(code)) + "'";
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

// One help line: the option's words, padded to the column where what it
// does begins.
std::string HelpLine(std::string_view words, size_t width, std::string_view what) {
  std::string line = "      " + std::string(words);
  line.resize(std::max(line.size() + 1, width), ' ');
  return line + std::string(what) + "\n";
}

// The help's lines of the criteria: the text searches, then the thresholds
// a pair a line, as the search kinds give them.
std::string CriteriaHelp() {
  constexpr size_t kTextColumn = 27;
  constexpr size_t kThresholdColumn = 37;
  std::string help;
  for (const SearchKind& kind : SearchKinds()) {
    if (kind.queryOption.empty() || kind.test != KindTest::kText) continue;
    help += HelpLine("--" + std::string(kind.queryOption) + " TEXT", kTextColumn, kind.queryHelp);
    if (kind.field == field::kKeyword) {
      help += HelpLine("--all-keyword-lines", kTextColumn,
                       "--keyword also looks in the continuation lines");
    }
  }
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

  bool count = false;
  QueryListing names = QueryListing::kEntries;  // -l or -L, the last given
  bool quiet = false;
  bool tableGiven = false;
  optind = 0;  // glibc: start afresh, as for a new program
  opterr = 0;
  for (;;) {
    // The word getopt_long works in: a refused long option has moved optind past it.
    const int before = optind == 0 ? 1 : optind;
    const int c = getopt_long(static_cast<int>(words.size()), argv.data(), "clLnqrvVhZ",
                              longOptions.data(), nullptr);
    if (c == -1) break;
    if (c == '?') {
      const int at = optind > before ? optind - 1 : before;
      error = RefusedOption(longOptions, argv[static_cast<size_t>(at)], optopt);
      return false;
    }
    const std::string_view value = optarg != nullptr ? optarg : "";
    switch (c) {
      case 'c':
        count = true;
        break;
      case 'l':
        names = QueryListing::kNames;
        break;
      case 'L':
        names = QueryListing::kMissing;
        break;
      case 'n':
        options.entryNumbers = true;
        break;
      case 'Z':
        options.nullNames = true;
        break;
      case kTotal:
        options.total = true;
        break;
      case kFields:
        if (!ParseColumns(value, options.fields, error)) {
          error = "--fields: " + error;
          return false;
        }
        options.fieldsGiven = true;
        break;
      case kTable:
        if (!CheckTableName(value, error)) return false;
        options.table = value;
        tableGiven = true;
        break;
      case 'q':
        quiet = true;
        break;
      case 'v':
        options.criteria.invert = true;
        break;
      case 'V':
        options.version = true;
        break;
      case 'h':
        options.help = true;
        break;
      case kFormat:
        if (value == "text") {
          options.format = QueryFormat::kText;
        } else if (value == "csv") {
          options.format = QueryFormat::kCsv;
        } else if (value == "json") {
          options.format = QueryFormat::kJson;
        } else if (value == "cat") {
          options.format = QueryFormat::kCat;
        } else if (value == "sql") {
          options.format = QueryFormat::kSql;
        } else {
          error = "--format: unknown format: " + Shown(value) + " (text, csv, json, cat or sql)";
          return false;
        }
        break;
      case kLayout:
        if (value == "long") {
          options.layout = CatalogLayout::kLong;
        } else if (value == "1990") {
          options.layout = CatalogLayout::k1990;
        } else if (value == "1984") {
          options.layout = CatalogLayout::k1984;
        } else {
          error = "--layout: unknown layout: " + Shown(value) + " (long, 1990 or 1984)";
          return false;
        }
        break;
      case kSort: {
        static constexpr std::pair<std::string_view, QuerySort> kKeys[] = {
            {"date", QuerySort::kDate},
            {"count", QuerySort::kCount},
            {"size", QuerySort::kSize},
            {"name", QuerySort::kName},
            {"user", QuerySort::kUser}};
        const auto* key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                       [&](const auto& k) { return k.first == value; });
        if (key == std::end(kKeys)) {
          error = "--sort: unknown key: " + Shown(value) + " (date, count, size, name or user)";
          return false;
        }
        options.sort = key->second;
        break;
      }
      case 'r':
        options.reverse = true;
        break;
      case kUnique:
        options.unique = true;
        break;
      case kRaw:
        options.raw = true;
        break;
      case kAsOf: {
        int32_t day = 0;
        if (!ReadIsoDate(value, day)) {
          error = "--as-of: not a date (YYYY-MM-DD): " + Shown(value);
          return false;
        }
        options.asOfDay = day;
        break;
      }
      case kAllKeywordLines:
        options.criteria.allKeywordLines = true;
        break;
      default: {
        if (c < kFirstCriterion || c >= kFirstCriterion + static_cast<int>(Criteria().size())) {
          error = "unexpected option";  // no option gives such a code
          return false;
        }
        const CriterionOption& criterion = Criteria()[static_cast<size_t>(c - kFirstCriterion)];
        std::string text;
        if (criterion.number) {
          int32_t number = 0;
          if (!ReadWholeNumber(value, number)) {
            error = std::string("--") + criterion.name + ": not a number: " + Shown(value);
            return false;
          }
          text = std::to_string(number);
        } else {
          // As at the search prompt: an empty text searches every entry.
          text = SearchTextFromTyped(value);
          if (text.empty()) break;
        }
        options.criteria.specs.push_back(SearchSpec{criterion.searchField, std::move(text)});
        break;
      }
    }
  }
  for (size_t i = static_cast<size_t>(optind); i < words.size(); ++i) {
    options.catalogs.emplace_back(argv[i]);
  }
  if (options.reverse && options.sort == QuerySort::kNone) {
    error = "-r: reverses the order of --sort, which is not given";
    return false;
  }
  if (tableGiven && options.format != QueryFormat::kSql) {
    error = "--table: names the table of --format sql, which is not given";
    return false;
  }
  if (options.format == QueryFormat::kCat && (options.fieldsGiven || options.entryNumbers)) {
    error = std::string(options.fieldsGiven ? "--fields" : "-n") +
            ": a catalog (--format cat) has its own layout";
    return false;
  }
  if (options.total && !count) {
    error = "--total: adds to the counts of -c, which is not given";
    return false;
  }
  if (!options.fieldsGiven) options.fields = DefaultColumns(options.entryNumbers);
  // As in grep: -q above -l and -L above -c.
  options.listing = quiet                             ? QueryListing::kQuiet
                    : names != QueryListing::kEntries ? names
                    : count                           ? QueryListing::kCount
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
         "Criteria (all must hold; none selects every entry). Texts are trimmed and\n"
         "upper-cased, then must occur byte for byte in the entry's line, as in librix:\n" +
         CriteriaHelp() +
         "      --as-of YYYY-MM-DD   count ages to this day, not to the file's date\n"
         "  -v, --invert-match       select the entries that do NOT meet the criteria\n"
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
         "  -h, --help               this text\n"
         "  -V, --version            the version\n"
         "\n"
         "Exit status: 0 when an entry was selected, 1 when none was, 2 on an error\n"
         "(with -q, 0 as soon as an entry is selected, even after an error).\n"
         "See librix-query(1).\n";
}

}  // namespace librix
