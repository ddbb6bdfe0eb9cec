#include "query/query_run.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "catalog/catalog_slot.h"
#include "catalog/dates.h"
#include "catalog/layout_probe.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/showable_name.h"
#include "query/entry_fields.h"
#include "query/formatters.h"
#include "query/query_scan.h"

namespace librix {
namespace {

constexpr const char* kProgram = "librix-query: ";
// The catalog name of standard input in the decorated header line.
constexpr const char* kStandardInputBaseName = "(stdin)";

// One catalog to search: as the output names it, and where it is.
struct Target {
  std::string shown;
  std::string directory;
  std::string fileName;
  bool standardInput = false;
};

// "dir/NAME.CAT" as the directory and the name within it.
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.rfind('/');
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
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

// `name` joined to `directory`, unless it is absolute.
std::string Resolved(const std::string& directory, const std::string& name) {
  if (name.starts_with('/')) return name;
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

std::string Joined(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// A selected entry kept for sorting, with the fields its keys are read from.
struct HeldEntry {
  EntryFields fields;
  CatalogRecord record;
  std::vector<std::string> lines;
  std::string shown;
};

// The fields of a selected entry, its place in its catalog included.
EntryFields FieldsOf(const FinishedEntry& entry, std::string_view shown) {
  EntryFields fields = ExtractFields(entry.record, entry.text, shown);
  fields.entry = entry.number;
  fields.offset = entry.offset;
  return fields;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Stable, so equal keys keep the order read, in either direction. Dates
// compare as days (an entry without a real date before every other), names
// with their letters upper-cased, user IDs byte by byte.
void SortHeld(std::vector<HeldEntry>& held, QuerySort sort, bool reverse) {
  const auto less = [sort](const HeldEntry& a, const HeldEntry& b) {
    switch (sort) {
      case QuerySort::kDate:
        return a.fields.dateIso < b.fields.dateIso;
      case QuerySort::kCount:
        return a.fields.count < b.fields.count;
      case QuerySort::kSize:
        return a.fields.bytes < b.fields.bytes;
      case QuerySort::kName:
        return Upper(a.fields.file) < Upper(b.fields.file);
      case QuerySort::kUser:
        return a.fields.user < b.fields.user;
      case QuerySort::kNone:
        break;
    }
    return false;
  };
  std::stable_sort(held.begin(), held.end(), [&](const HeldEntry& a, const HeldEntry& b) {
    return reverse ? less(b, a) : less(a, b);
  });
}

// The problems of a run, one line each on standard error.
class Problems {
 public:
  // `quietFiles`: -s, no message about a file that cannot be read or is no
  // catalog.
  Problems(QueryOutput& errors, bool quietFiles) : errors_(errors), quietFiles_(quietFiles) {}

  // A note that is no error.
  void Warn(std::string_view what, std::string_view reason) {
    // Names, and the directory in a reason, reach a person's terminal.
    std::string line = kProgram;
    if (!what.empty()) line += std::string(what) + ": ";
    line += reason;
    errors_.Write(ShowableName(line) + "\n");
    errors_.Flush();
  }
  // An error: the run's status is 2.
  void Fail(std::string_view what, std::string_view reason) {
    Warn(what, reason);
    failed_ = true;
  }
  // A file that cannot be read or is no catalog: an error, told unless -s.
  void FileProblem(std::string_view what, std::string_view reason) {
    if (!quietFiles_) Warn(what, reason);
    failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  QueryOutput& errors_;
  const bool quietFiles_;
  bool failed_ = false;
};

// The catalogs a run searches, and whether -c names each in its lines: as
// grep does, when more than one is named or a directory is (the number of
// catalogs a directory holds does not change the form).
struct Targets {
  std::vector<Target> list;
  bool named = false;
};

// The catalogs the command line names, those of its directories, or of the
// current directory. False when there is nothing to search at all.
bool CollectTargets(const QueryOptions& options, const QueryEnvironment& environment,
                    Problems& problems, Targets& targets) {
  const std::string& here = environment.directory;
  const auto addCatalogsOf = [&](const std::string& shownDir, const std::string& dir) {
    targets.named = true;
    std::vector<std::string> names;
    std::string error;
    if (!FindCatalogs(dir, names, error)) {
      problems.FileProblem(shownDir.empty() ? dir : shownDir, error);
      return false;
    }
    for (const std::string& name : names) {
      targets.list.push_back({shownDir.empty() ? name : Joined(shownDir, name), dir, name, false});
    }
    return !names.empty();
  };

  std::vector<std::string> named = options.catalogs;
  if (named.empty() && environment.input != QueryInput::kOther) named.push_back("-");
  if (named.empty()) {
    if (!addCatalogsOf("", here) && !problems.failed()) {
      problems.Fail(
          "", "no *.CAT files in " + (here == "." ? std::string("the current directory") : here));
    }
    return !problems.failed();
  }
  if (named.size() > 1) targets.named = true;
  for (const std::string& name : named) {
    if (name == "-") {
      Target t{kStandardInputName, "", "", true};
      SplitPath(environment.inputPath, t.directory, t.fileName);
      targets.list.push_back(t);
      continue;
    }
    const std::string path = Resolved(here, name);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      if (!addCatalogsOf(name, path) && !problems.failed())
        problems.FileProblem(name, "no *.CAT files");
      continue;
    }
    Target t{name, "", "", false};
    SplitPath(path, t.directory, t.fileName);
    targets.list.push_back(t);
  }
  return true;
}

// A catalog made ready for its pass: opened once to see that it can be, its
// date (the day its ages count to), its name in the decorated lines and its
// layout. False, the problem told, when it cannot be searched.
struct PreparedTarget {
  CatalogSlot slot;
  CatalogLayout layout = CatalogLayout::kLong;
  bool regular = false;  // a file, not a pipe
};

bool PrepareTarget(const Target& target, const QueryOptions& options,
                   const QueryEnvironment& environment, Platform& platform, Problems& problems,
                   PreparedTarget& prepared) {
  CatalogSlot& slot = prepared.slot;
  slot.fileName = target.fileName;
  {
    InputFile probe;
    if (const DosError err = platform.OpenInput(slot.fileName, probe)) {
      problems.FileProblem(target.shown, std::string("cannot open: ") + DosErrorMessage(err));
      return false;
    }
  }
  if (target.standardInput && environment.input != QueryInput::kFile) {
    // A pipe has no date of its own: ages count to today.
    const LocalTime now = platform.Now();
    slot.stamp.year = now.year;
    slot.stamp.month = now.month;
    slot.stamp.day = now.day;
  } else if (const DosError err = platform.Stat(slot.fileName, slot.stamp)) {
    problems.FileProblem(target.shown,
                         std::string("cannot read its date: ") + DosErrorMessage(err));
    return false;
  }
  slot.baseName = target.standardInput ? std::string(kStandardInputBaseName)
                                       : FileNameToCp437(BaseNameOf(slot.fileName));
  slot.dayNumber =
      options.asOfDay.value_or(DayNumber(slot.stamp.year - 1900, slot.stamp.month, slot.stamp.day));
  // A pipe cannot be read twice: only a file's first lines can tell its layout.
  std::error_code ec;
  prepared.regular = std::filesystem::is_regular_file(Joined(target.directory, slot.fileName), ec);
  prepared.layout = options.layout.value_or(prepared.regular ? ProbeLayout(platform, slot.fileName)
                                                             : CatalogLayout::kLong);
  return true;
}

// Writes what the options ask for: the selected entries in their format, or
// the lines of -c, -l and -L.
class ResultWriter {
 public:
  ResultWriter(const QueryOptions& options, QueryOutput& out, bool named)
      : options_(options),
        out_(out),
        named_(named),
        // A terminal shows glyphs whatever the options say.
        encoding_(options.raw && !out.terminal() ? TextEncoding::kRaw : TextEncoding::kUtf8),
        // A catalog is its bytes, unless a person's terminal shows it.
        catEncoding_(out.terminal() ? TextEncoding::kUtf8 : TextEncoding::kRaw) {
    out_.Write(OutputStart(options_));
  }

  // A selected entry of the catalog `shown`; false when the pass over that
  // catalog can stop (the listing has its answer, or the output failed).
  bool Take(const FinishedEntry& entry, const std::string& shown) {
    switch (options_.listing) {
      case QueryListing::kQuiet:
      case QueryListing::kMissing:
        return false;
      case QueryListing::kNames:
        out_.Write(NameLine(shown, options_.nullNames, out_.terminal()));
        return false;
      case QueryListing::kCount:
        return true;
      case QueryListing::kEntries:
        break;
    }
    if (options_.sort != QuerySort::kNone) {
      // Sorting holds the selection until every catalog has been read.
      held_.push_back({FieldsOf(entry, shown), entry.record, entry.text, shown});
      return true;
    }
    Emit(FieldsOf(entry, shown), entry.record, entry.text);
    return !out_.failed();
  }

  // A catalog read to its end (or to its first entry, for -l, -L and -q).
  void CatalogDone(const std::string& shown, int64_t count) {
    if (options_.listing == QueryListing::kCount) {
      out_.Write(CountLine(shown, named_, count, options_.nullNames, out_.terminal()));
    } else if (options_.listing == QueryListing::kMissing && count == 0) {
      out_.Write(NameLine(shown, options_.nullNames, out_.terminal()));
    }
  }

  // After the last catalog: the held entries in their order, the total.
  void Finish(int64_t total) {
    SortHeld(held_, options_.sort, options_.reverse);
    for (const HeldEntry& entry : held_) {
      Emit(entry.fields, entry.record, entry.lines);
      if (out_.failed()) break;
    }
    if (options_.listing == QueryListing::kCount && options_.total) {
      out_.Write(TotalLine(total, options_.nullNames));
    }
    out_.Write(OutputEnd(options_));
  }

  // The values written as their field's limit in --format cat.
  int64_t heldAtLimit() const { return heldAtLimit_; }

 private:
  void Emit(const EntryFields& fields, const CatalogRecord& record,
            const std::vector<std::string>& lines) {
    if (written_++ > 0) out_.Write(EntrySeparator(options_));
    switch (options_.format) {
      case QueryFormat::kText:
        if (options_.fieldsGiven) {
          out_.Write(FieldsLine(fields, options_.fields, encoding_));
        } else {
          out_.Write(TextEntry(record, lines, encoding_, TextPrefix(fields)));
        }
        break;
      case QueryFormat::kCsv:
        out_.Write(CsvRow(fields, encoding_, options_.fields));
        break;
      case QueryFormat::kJson:
        out_.Write(JsonLine(fields, options_.fields));
        break;
      case QueryFormat::kSql:
        out_.Write(SqlRow(fields, options_.fields, options_.table));
        break;
      case QueryFormat::kCat:
        out_.Write(CatEntry(record, lines, catEncoding_, heldAtLimit_));
        break;
    }
  }

  // -n in text: "NUMBER:OFFSET:" before each line of the entry.
  std::string TextPrefix(const EntryFields& fields) const {
    if (!options_.entryNumbers) return "";
    return std::to_string(fields.entry) + ":" + std::to_string(fields.offset) + ":";
  }

  const QueryOptions& options_;
  QueryOutput& out_;
  const bool named_;
  const TextEncoding encoding_;
  const TextEncoding catEncoding_;
  std::vector<HeldEntry> held_;
  int64_t written_ = 0;
  int64_t heldAtLimit_ = 0;
};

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

int RunQuery(const QueryOptions& options, const QueryEnvironment& environment, QueryOutput& out,
             QueryOutput& errors) {
  // As grep -m 0: nothing is read.
  if (options.maxCount == 0) return kQueryNoMatch;
  Problems problems(errors, options.noFileMessages);
  Targets targets;
  if (!CollectTargets(options, environment, problems, targets)) return kQueryError;

  ResultWriter writer(options, out, targets.named);
  int64_t total = 0;
  int64_t heldAtLimit = 0;
  std::set<std::tuple<std::string, int32_t, std::string>> seen;  // --unique's name, size, date
  for (const Target& target : targets.list) {
    Platform platform(target.directory);
    platform.readsStreams = true;  // standard input, or a pipe named on the command line
    PreparedTarget prepared;
    if (!PrepareTarget(target, options, environment, platform, problems, prepared)) continue;

    int64_t count = 0;
    const MatchHandler onEntry = [&](const FinishedEntry& entry) {
      if (options.unique) {
        const EntryFields f = ExtractFields(entry.record, entry.text, "");
        if (!seen.emplace(f.file, f.bytes, f.date).second) return true;
      }
      ++count;
      // -m: the catalog may give another entry.
      const bool more = !options.maxCount || count < *options.maxCount;
      return writer.Take(entry, target.shown) && more;
    };
    CaptureCounts counts;
    const std::string reason = QueryCatalog(platform, prepared.slot, options.criteria, onEntry,
                                            true, prepared.layout, &counts);
    total += count;
    heldAtLimit += counts.heldAtLimit;
    // As grep -q: an entry found is the answer, whatever went wrong before.
    if (options.listing == QueryListing::kQuiet && total > 0) return kQueryMatched;
    if (!reason.empty()) {
      problems.FileProblem(target.shown,
                           !prepared.regular && !options.layout
                               ? reason + " (a pipe is read as a catalog: --layout names another)"
                               : reason);
      continue;
    }
    if (counts.notes > 0) {
      problems.Warn(target.shown,
                    std::to_string(counts.notes) +
                        (counts.notes == 1 ? " note that is no entry was skipped"
                                           : " notes that are no entries were skipped"));
    }
    writer.CatalogDone(target.shown, count);
    if (out.failed()) break;
  }
  writer.Finish(total);
  heldAtLimit += writer.heldAtLimit();
  if (heldAtLimit > 0) {
    problems.Warn(
        "", std::to_string(heldAtLimit) +
                (heldAtLimit == 1 ? " value too wide for its field was written as the field's limit"
                                  : " values too wide for their fields were written as the "
                                    "fields' limits"));
  }
  if (!out.Flush()) {
    problems.Fail("", "cannot write the output");
    return kQueryError;
  }
  if (problems.failed()) return kQueryError;
  return total > 0 ? kQueryMatched : kQueryNoMatch;
}

}  // namespace librix
