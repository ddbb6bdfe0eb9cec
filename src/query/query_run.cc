#include "query/query_run.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "catalog/catalog_slot.h"
#include "catalog/dates.h"
#include "catalog/layout_probe.h"
#include "catalog/line_reader.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/showable_name.h"
#include "query/entry_fields.h"
#include "query/formatters.h"
#include "query/long_entry.h"
#include "query/ordered_workers.h"
#include "query/query_criteria.h"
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
  // The path must hold a slash, as the results of Resolved do. "/A.CAT" gives "/" and "A.CAT",
  // where cutting at the slash alone would leave the directory empty.
  const size_t slash = path.rfind('/');
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
}

// The name librix gives a catalog: its file name without ".CAT".
std::string BaseNameOf(const std::string& name) {
  // A name that is only ".CAT" is kept whole, as nothing would be left of it; "Forum.cat" becomes
  // "Forum".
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

// Room an entry's fields are made in, kept from entry to entry.
struct Scratch {
  EntryFields fields;
  EntryViews pieces;
};

// A selected entry kept for sorting, with the fields its keys are read from.
struct HeldEntry {
  EntryFields fields;
  CatalogRecord record;
  std::vector<std::string> lines;
  std::string shown;
};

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
  // A problem told elsewhere (by a worker).
  void MarkFailed() { failed_ = true; }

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

// One run: the catalogs searched in turn or at once, the selection written,
// then the status the run leaves.
class QueryRun {
 public:
  QueryRun(const QueryOptions& options, const QueryEnvironment& environment, QueryOutput& out,
           QueryOutput& errors)
      : options_(options),
        environment_(environment),
        out_(out),
        errors_(errors),
        problems_(errors, options.noFileMessages),
        // A terminal shows glyphs whatever the options say; a catalog is its
        // bytes, unless a person's terminal shows it.
        entryEncoding_(
            options.format == QueryFormat::kCat
                ? (out.terminal() ? TextEncoding::kUtf8 : TextEncoding::kRaw)
                : (options.raw && !out.terminal() ? TextEncoding::kRaw : TextEncoding::kUtf8)),
        // The rows of CSV, JSON, SQL and text with --fields are made of the fields.
        rows_(options.format != QueryFormat::kCat &&
              (options.format != QueryFormat::kText || options.fieldsGiven)) {}

  int Run();

 private:
  // What one catalog's search leaves for the run.
  struct Tally {
    int64_t count = 0;
    int64_t heldAtLimit = 0;
    bool failed = false;
  };

  bool Emit(QueryOutput& to, int64_t& count, const std::function<void()>& first,
            const FinishedEntry& entry, const std::string& shown, int64_t& atLimit,
            SpilledLines& spill, Scratch& scratch) const;
  void Search(const Target& target, QueryOutput& to, Problems& local, int64_t& writtenHere,
              const std::function<void()>& first, Tally& tally, ReaderRoom& room);
  void SearchOrSkip(size_t i, QueryOutput& to, QueryOutput& messages, int64_t& writtenHere,
                    const std::function<void()>& first, Tally& tally, ReaderRoom& room);
  void Add(const Tally& tally);
  bool SearchInTurn();
  void SearchAtOnce(unsigned workers);
  void WriteHeld();
  int Finish();

  const QueryOptions& options_;
  const QueryEnvironment& environment_;
  QueryOutput& out_;
  QueryOutput& errors_;
  Problems problems_;
  const TextEncoding entryEncoding_;
  const bool rows_;
  Targets targets_;
  // A later "-" reads nothing, from a pipe and a file alike, as in grep.
  std::vector<bool> exhausted_;
  int64_t total_ = 0;
  int64_t heldAtLimit_ = 0;
  int64_t written_ = 0;
  // Sorting holds the selection until every catalog has been read.
  std::vector<HeldEntry> held_;
  std::set<std::tuple<std::string, int32_t, std::string>> seen_;  // --unique's name, size, date
};

// Writes a selected entry to `to`, `count` the entries written there so far.
// `first` is told of a worker's first entry, whose separator depends on the
// catalogs before it. False when spilled lines could not be read back.
bool QueryRun::Emit(QueryOutput& to, int64_t& count, const std::function<void()>& first,
                    const FinishedEntry& entry, const std::string& shown, int64_t& atLimit,
                    SpilledLines& spill, Scratch& scratch) const {
  if (count++ > 0) {
    to.Write(EntrySeparator(options_));
  } else if (first) {
    first();
  }
  if (spill.lines() > 0) {
    // A long entry is written as it is read back, never held whole.
    return WriteLongEntry(options_, entry.record, EntryLineSource{entry.text, spill}, shown,
                          entry.number, entry.offset, entryEncoding_, to, atLimit);
  }
  if (rows_) ExtractFieldsInto(entry.record, entry.text, shown, scratch.fields, scratch.pieces);
  scratch.fields.entry = entry.number;
  scratch.fields.offset = entry.offset;
  AppendFormattedEntry(options_, scratch.fields, entry.record, entry.text, entryEncoding_, atLimit,
                       to.Room());
  to.Written();
  return true;
}

// Searches one catalog, writing to `to` and `local`. Shared state (the
// sort's and --unique's) is touched only by a serial run.
void QueryRun::Search(const Target& target, QueryOutput& to, Problems& local, int64_t& writtenHere,
                      const std::function<void()>& first, Tally& tally, ReaderRoom& room) {
  const QueryOptions& options = options_;
  Platform platform(target.directory);
  platform.readsStreams = true;  // standard input, or a pipe named on the command line
  PreparedTarget prepared;
  if (!PrepareTarget(target, options, environment_, platform, local, prepared)) return;

  int64_t& count = tally.count;
  // Whether the catalog may give another entry (-m).
  const auto more = [&] { return !options.maxCount || count < *options.maxCount; };
  SpilledLines spill;
  Scratch scratch;
  // An entry whose lines could not all be held or read back is written cut.
  const auto cut = [&](const FinishedEntry& entry) {
    local.Fail(target.shown, "the entry at byte " + std::to_string(spill.selected()) + " (" +
                                 ExtractFields(entry.record, entry.text, "").file +
                                 ") is cut: " + spill.failure());
  };
  const MatchHandler onEntry = [&](const FinishedEntry& entry) {
    if (spill.lost()) cut(entry);
    if (options.unique) {
      const EntryFields f = ExtractFields(entry.record, entry.text, "");
      if (!seen_.emplace(f.file, f.bytes, f.date).second) return true;
    }
    ++count;
    switch (options.listing) {
      case QueryListing::kQuiet:
      case QueryListing::kMissing:
        return false;
      case QueryListing::kNames:
        to.Write(NameLine(target.shown, options.nullNames, to.terminal()));
        return false;
      case QueryListing::kCount:
        return more();
      case QueryListing::kEntries:
        break;
    }
    if (options.sort != QuerySort::kNone) {
      // Sorting holds the whole selection, long entries in full.
      std::vector<std::string> all = entry.text;
      if (!spill.Each([&](std::string_view line) { all.emplace_back(line); })) cut(entry);
      EntryFields fields = ExtractFields(entry.record, all, target.shown);
      fields.entry = entry.number;
      fields.offset = entry.offset;
      held_.push_back({std::move(fields), entry.record, std::move(all), target.shown});
      return more();
    }
    if (!Emit(to, writtenHere, first, entry, target.shown, tally.heldAtLimit, spill, scratch)) {
      cut(entry);
    }
    return !to.failed() && more();
  };
  CaptureCounts counts;
  QueryNeeds needs;
  needs.lines = options.listing == QueryListing::kEntries || options.unique ||
                CriteriaReadLines(options.criteria);
  // -m stops a catalog's count at its limit: every entry is then counted.
  needs.countOnly = options.listing == QueryListing::kCount && !options.unique && !options.maxCount;
  if (needs.lines) needs.spill = &spill;
  // (-n puts the column among the default ones.)
  needs.numbers = std::ranges::find(options.fields, Column::kEntry) != options.fields.end();
  needs.room = &room;
  if (environment_.entryTextBytes != 0) needs.textBytes = environment_.entryTextBytes;
  const std::string reason = QueryCatalog(platform, prepared.slot, options.criteria, onEntry, true,
                                          prepared.layout, &counts, needs);
  tally.heldAtLimit += counts.heldAtLimit;
  count += counts.selectedUnread;
  // As grep -q: an entry found is the answer, whatever went wrong before.
  if (options.listing == QueryListing::kQuiet && count > 0) return;
  if (!reason.empty()) {
    local.FileProblem(target.shown,
                      !prepared.regular && !options.layout
                          ? reason + " (a pipe is read as a catalog: --layout names another)"
                          : reason);
    return;
  }
  if (counts.notes > 0) {
    local.Warn(target.shown, std::to_string(counts.notes) +
                                 (counts.notes == 1 ? " note that is no entry was skipped"
                                                    : " notes that are no entries were skipped"));
  }
  if (options.listing == QueryListing::kCount) {
    to.Write(CountLine(target.shown, targets_.named, count, options.nullNames, to.terminal()));
  } else if (options.listing == QueryListing::kMissing && count == 0) {
    to.Write(NameLine(target.shown, options.nullNames, to.terminal()));
  }
}

void QueryRun::SearchOrSkip(size_t i, QueryOutput& to, QueryOutput& messages, int64_t& writtenHere,
                            const std::function<void()>& first, Tally& tally, ReaderRoom& room) {
  Problems local(messages, options_.noFileMessages);
  const Target& target = targets_.list[i];
  if (exhausted_[i]) {
    local.FileProblem(target.shown,
                      "not a catalog: the file is empty (standard input was read before)");
  } else {
    Search(target, to, local, writtenHere, first, tally, room);
  }
  tally.failed = local.failed();
}

void QueryRun::Add(const Tally& tally) {
  total_ += tally.count;
  heldAtLimit_ += tally.heldAtLimit;
  if (tally.failed) problems_.MarkFailed();
}

// True when -q has its answer.
bool QueryRun::SearchInTurn() {
  ReaderRoom room;
  for (size_t i = 0; i < targets_.list.size(); ++i) {
    Tally tally;
    SearchOrSkip(i, out_, errors_, written_, nullptr, tally, room);
    Add(tally);
    if (options_.listing == QueryListing::kQuiet && total_ > 0) return true;
    if (out_.failed()) break;
  }
  return false;
}

void QueryRun::SearchAtOnce(unsigned workers) {
  std::vector<Tally> tallies(targets_.list.size());
  std::vector<ReaderRoom> rooms(workers);
  RunInOrder(
      targets_.list.size(), workers,
      [&](size_t i, unsigned worker, TaskSink& sink) {
        QueryOutput to([&sink](std::string_view b) { return sink.Put(TaskStream::kOut, b); },
                       out_.terminal());
        QueryOutput messages(
            [&sink](std::string_view b) { return sink.Put(TaskStream::kErrors, b); }, false);
        int64_t writtenHere = 0;
        const std::function<void()> first = [&] {
          // An empty piece marks where the first entry's separator would go.
          to.Flush();
          sink.Put(TaskStream::kOut, {});
        };
        SearchOrSkip(i, to, messages, writtenHere, first, tallies[i], rooms[worker]);
        to.Flush();
        messages.Flush();
      },
      [&](size_t, TaskStream stream, std::string_view bytes) {
        if (stream == TaskStream::kErrors) {
          errors_.Write(bytes);
          errors_.Flush();
          return true;
        }
        if (bytes.empty()) {
          if (written_++ > 0) out_.Write(EntrySeparator(options_));
          return !out_.failed();
        }
        out_.Write(bytes);
        return !out_.failed();
      },
      [&](size_t i) { Add(tallies[i]); });
}

void QueryRun::WriteHeld() {
  if (held_.empty()) return;
  SortHeld(held_, options_.sort, options_.reverse);
  for (const HeldEntry& entry : held_) {
    if (written_++ > 0) out_.Write(EntrySeparator(options_));
    out_.Write(FormattedEntry(options_, entry.fields, entry.record, entry.lines, entryEncoding_,
                              heldAtLimit_));
    if (out_.failed()) break;
  }
}

int QueryRun::Finish() {
  if (options_.listing == QueryListing::kCount && options_.total) {
    out_.Write(TotalLine(total_, options_.nullNames));
  }
  out_.Write(OutputEnd(options_));
  if (heldAtLimit_ > 0) {
    problems_.Warn(
        "", std::to_string(heldAtLimit_) +
                (heldAtLimit_ == 1
                     ? " value too wide for its field was written as the field's limit"
                     : " values too wide for their fields were written as the fields' limits"));
  }
  if (!out_.Flush()) {
    problems_.Fail("", "cannot write the output");
    return kQueryError;
  }
  if (problems_.failed()) return kQueryError;
  return total_ > 0 ? kQueryMatched : kQueryNoMatch;
}

int QueryRun::Run() {
  // As grep -m 0: nothing is read.
  if (options_.maxCount == 0) return kQueryNoMatch;
  if (!CollectTargets(options_, environment_, problems_, targets_)) return kQueryError;
  const std::vector<Target>& list = targets_.list;
  exhausted_.assign(list.size(), false);
  bool standardInputRead = false;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i].standardInput) continue;
    exhausted_[i] = standardInputRead;
    standardInputRead = true;
  }
  out_.Write(OutputStart(options_));
  // Catalogs are searched at the same time where no state passes from one
  // catalog to the next: not for a sorted or --unique selection, nor for -q.
  const unsigned workers = environment_.workers != 0 ? environment_.workers : UsableProcessors();
  const bool parallel = workers > 1 && list.size() > 1 && options_.sort == QuerySort::kNone &&
                        !options_.unique && options_.listing != QueryListing::kQuiet;
  if (parallel) {
    SearchAtOnce(workers);
  } else if (SearchInTurn()) {
    return kQueryMatched;
  }
  WriteHeld();
  return Finish();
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

int RunQuery(const QueryOptions& options, const QueryEnvironment& environment, QueryOutput& out,
             QueryOutput& errors) {
  return QueryRun(options, environment, out, errors).Run();
}

}  // namespace librix
