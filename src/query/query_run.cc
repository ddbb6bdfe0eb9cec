#include "query/query_run.h"

#include "catalog/catalog_slot.h"
#include "catalog/index.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "query/formatters.h"
#include "query/query_scan.h"

namespace librix {
namespace {

constexpr const char* kProgram = "librix-query: ";

// "dir/NAME.CAT" as the directory and the name within it.
void SplitPath(const std::string& path, const std::string& here, std::string& dir,
               std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = here;
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// The name librix gives a catalog: its file name without ".CAT".
std::string BaseNameOf(const std::string& name) {
  if (name.size() > 4) {
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (ext == ".CAT") return name.substr(0, name.size() - 4);
  }
  return name;
}

}  // namespace

bool FindCatalogs(const std::string& directory, std::vector<std::string>& names,
                  std::string& error) {
  Platform platform(directory);
  if (const DosError err = platform.ListCatalogs(names)) {
    error = std::string("cannot read the directory: ") + DosErrorMessage(err);
    return false;
  }
  SortCatalogNames(names);
  return true;
}

int RunQuery(const QueryOptions& options, const std::string& directory, QueryOutput& out,
             QueryOutput& errors) {
  bool failed = false;
  const auto complain = [&](std::string_view what, std::string_view reason) {
    std::string line = kProgram;
    if (!what.empty()) line += std::string(what) + ": ";
    line += reason;
    line += '\n';
    errors.Write(line);
    errors.Flush();
    failed = true;
  };

  std::vector<std::string> catalogs = options.catalogs;
  if (catalogs.empty()) {
    std::string error;
    if (!FindCatalogs(directory, catalogs, error)) {
      complain(directory, error);
      return kQueryError;
    }
    if (catalogs.empty()) {
      complain("", "no *.CAT files in " + (directory == "." ? std::string("the current directory")
                                                            : directory));
      return kQueryError;
    }
  }

  out.Write(OutputStart(options.format, options.countOnly));
  int64_t total = 0;
  for (const std::string& path : catalogs) {
    std::string dir;
    CatalogSlot slot;
    SplitPath(path, directory, dir, slot.fileName);
    Platform platform(dir);
    {
      InputFile probe;
      if (const DosError err = platform.OpenInput(slot.fileName, probe)) {
        complain(path, std::string("cannot open: ") + DosErrorMessage(err));
        continue;
      }
    }
    if (const DosError err = platform.Stat(slot.fileName, slot.stamp)) {
      complain(path, std::string("cannot read its date: ") + DosErrorMessage(err));
      continue;
    }
    slot.baseName = FileNameToCp437(BaseNameOf(slot.fileName));
    slot.dayNumber = CatalogDayNumber(slot.stamp);

    int64_t count = 0;
    const std::string reason = QueryCatalog(
        platform, slot, options.criteria,
        [&](const CatalogRecord& record, const std::vector<std::string>& lines) {
          if (!options.countOnly) {
            if (total + count > 0) out.Write(EntrySeparator(options.format));
            switch (options.format) {
              case QueryFormat::kText:
                out.Write(TextEntry(record, lines));
                break;
              case QueryFormat::kCsv:
                out.Write(CsvRow(ExtractFields(record, lines, path)));
                break;
              case QueryFormat::kJson:
                out.Write(JsonLine(ExtractFields(record, lines, path)));
                break;
            }
          }
          ++count;
        });
    total += count;
    if (!reason.empty()) {
      complain(path, reason);
      continue;
    }
    if (options.countOnly) out.Write(CountLine(options.format, path, count));
    if (out.failed()) break;
  }
  if (options.countOnly) out.Write(TotalLine(options.format, total));
  if (!out.Flush()) {
    complain("", "cannot write the output");
    return kQueryError;
  }
  if (failed) return kQueryError;
  return total > 0 ? kQueryMatched : kQueryNoMatch;
}

}  // namespace librix
