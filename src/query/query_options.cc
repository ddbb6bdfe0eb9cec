#include "query/query_options.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "catalog/search_spec.h"

namespace librix {
namespace {

// Each criterion option and the search option of the interactive program
// whose matching rule it applies.
struct CriterionOption {
  std::string_view name;
  int16_t searchField;
};

constexpr std::array<CriterionOption, 12> kCriteria = {{
    {"--keyword", 2},
    {"--file", 3},
    {"--user", 4},
    {"--library", 5},
    {"--avg-max", 9},
    {"--avg-min", 10},
    {"--count-max", 11},
    {"--count-min", 12},
    {"--weeks-max", 13},
    {"--weeks-min", 14},
    {"--size-max", 15},
    {"--size-min", 16},
}};

const CriterionOption* FindCriterion(std::string_view name) {
  for (const CriterionOption& c : kCriteria) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace

bool ParseQueryArgs(const std::vector<std::string>& args, QueryOptions& options,
                    std::string& error) {
  options = QueryOptions{};
  bool onlyFiles = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
      options.catalogs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    // "--name=value" or "--name value".
    std::string name = arg;
    std::string value;
    bool hasValue = false;
    if (const size_t eq = arg.find('='); eq != std::string::npos && arg.starts_with("--")) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      hasValue = true;
    }
    const auto takeValue = [&]() {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    const auto noValue = [&]() {
      if (!hasValue) return true;
      error = "option " + name + " takes no value";
      return false;
    };

    if (name == "--help" || name == "-h") {
      if (!noValue()) return false;
      options.help = true;
    } else if (name == "--version") {
      if (!noValue()) return false;
      options.version = true;
    } else if (name == "--count") {
      if (!noValue()) return false;
      options.countOnly = true;
    } else if (name == "--format") {
      if (!takeValue()) return false;
      if (value == "text") {
        options.format = QueryFormat::kText;
      } else if (value == "csv") {
        options.format = QueryFormat::kCsv;
      } else if (value == "json") {
        options.format = QueryFormat::kJson;
      } else {
        error = "unknown format '" + value + "' (text, csv or json)";
        return false;
      }
    } else if (const CriterionOption* c = FindCriterion(name)) {
      if (!takeValue()) return false;
      // As at the search prompt: an empty text searches every entry.
      std::string text = SearchTextFromTyped(value);
      if (text.empty()) continue;
      options.criteria.push_back(SearchSpec{c->searchField, std::move(text)});
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  return true;
}

std::string QueryUsage() {
  return "Usage: librix-query [CRITERIA] [--format text|csv|json] [--count] [CATALOG...]\n"
         "\n"
         "Search CompuServe forum library catalogs (*.CAT) and write the matching\n"
         "entries to standard output. With no CATALOG, every *.CAT file of the\n"
         "current directory is searched, in the order librix lists them.\n"
         "\n"
         "Criteria (all must hold; none selects every entry). Texts are trimmed and\n"
         "upper-cased, then must occur exactly in the entry's line, as in librix:\n"
         "  --keyword TEXT    in the first keyword line\n"
         "  --file TEXT       in the file line (name, type, size, count, date)\n"
         "  --user TEXT       in the header line (user ID, library, catalog name)\n"
         "  --library TEXT    in the library number\n"
         "Thresholds (inclusive), numbers read as librix reads them:\n"
         "  --avg-min N, --avg-max N       average downloads per week\n"
         "  --count-min N, --count-max N   total downloads\n"
         "  --weeks-min N, --weeks-max N   age in weeks, from the catalog file's date\n"
         "  --size-min N, --size-max N     file size in bytes\n"
         "\n"
         "Output:\n"
         "  --format text     each entry as librix shows it (default)\n"
         "  --format csv      RFC 4180 with a header row\n"
         "  --format json     JSON Lines, texts in UTF-8\n"
         "  --count           only the number of matching entries per catalog and in all\n"
         "  --help, --version\n"
         "\n"
         "Exit status: 0 when an entry matched, 1 when none did, 2 on an error.\n"
         "See librix-query(1).\n";
}

}  // namespace librix
