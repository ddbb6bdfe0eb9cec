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
  bool failed = false;
  const auto warn = [&](std::string_view what, std::string_view reason) {
    // Names, and the directory in a reason, reach a person's terminal.
    std::string line = kProgram;
    if (!what.empty()) line += std::string(what) + ": ";
    line += reason;
    errors.Write(ShowableName(line) + "\n");
    errors.Flush();
  };
  const auto complain = [&](std::string_view what, std::string_view reason) {
    warn(what, reason);
    failed = true;
  };
  // A file that cannot be read or is no catalog: said unless -s keeps it quiet.
  const auto fileProblem = [&](std::string_view what, std::string_view reason) {
    if (!options.noFileMessages) warn(what, reason);
    failed = true;
  };
  // As grep -m 0: nothing is read.
  if (options.maxCount == 0) return kQueryNoMatch;
  // A terminal shows glyphs whatever the options say.
  const TextEncoding encoding =
      options.raw && !out.terminal() ? TextEncoding::kRaw : TextEncoding::kUtf8;
  // A catalog is its bytes, unless a person's terminal shows it.
  const TextEncoding catEncoding = out.terminal() ? TextEncoding::kUtf8 : TextEncoding::kRaw;
  const std::string& here = environment.directory;

  std::vector<Target> targets;
  const auto addCatalogsOf = [&](const std::string& shownDir, const std::string& dir) {
    std::vector<std::string> names;
    std::string error;
    if (!FindCatalogs(dir, names, error)) {
      fileProblem(shownDir.empty() ? dir : shownDir, error);
      return false;
    }
    for (const std::string& name : names) {
      targets.push_back({shownDir.empty() ? name : Joined(shownDir, name), dir, name, false});
    }
    return !names.empty();
  };
  const auto addStandardInput = [&]() {
    Target t{kStandardInputName, "", "", true};
    SplitPath(environment.inputPath, t.directory, t.fileName);
    targets.push_back(t);
  };

  std::vector<std::string> named = options.catalogs;
  if (named.empty() && environment.input != QueryInput::kOther) named.push_back("-");
  if (named.empty()) {
    if (!addCatalogsOf("", here)) {
      if (!failed) {
        complain(
            "", "no *.CAT files in " + (here == "." ? std::string("the current directory") : here));
      }
      return kQueryError;
    }
  }
  for (const std::string& name : named) {
    if (name == "-") {
      addStandardInput();
      continue;
    }
    const std::string path = Resolved(here, name);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      if (!addCatalogsOf(name, path) && !failed) fileProblem(name, "no *.CAT files");
      continue;
    }
    Target t{name, "", "", false};
    SplitPath(path, t.directory, t.fileName);
    targets.push_back(t);
  }

  out.Write(OutputStart(options.format, options.listing));
  int64_t total = 0;
  int64_t written = 0;
  int64_t heldAtLimit = 0;
  // `first` is told of a worker's first entry, whose separator depends on
  // the catalogs before it.
  const auto emit = [&](QueryOutput& to, int64_t& count, const std::function<void()>& first,
                        const CatalogRecord& record, const std::vector<std::string>& lines,
                        const std::string& shown, int64_t& atLimit, SpilledLines* spill,
                        Scratch& scratch) {
    if (count++ > 0) {
      to.Write(EntrySeparator(options.format));
    } else if (first) {
      first();
    }
    if (spill != nullptr && spill->lines() > 0) {
      // A long entry is written as it is read back, never held whole.
      return WriteLongEntry(options.format, record, EntryLineSource{lines, *spill}, shown,
                            options.format == QueryFormat::kCat ? catEncoding : encoding, to,
                            atLimit);
    }
    switch (options.format) {
      case QueryFormat::kText:
        to.Write(TextEntry(record, lines, encoding));
        break;
      case QueryFormat::kCsv:
        ExtractFieldsInto(record, lines, shown, scratch.fields, scratch.pieces);
        to.Write(CsvRow(scratch.fields, encoding));
        break;
      case QueryFormat::kJson:
        ExtractFieldsInto(record, lines, shown, scratch.fields, scratch.pieces);
        to.Write(JsonLine(scratch.fields));
        break;
      case QueryFormat::kCat:
        to.Write(CatEntry(record, lines, catEncoding, atLimit));
        break;
    }
    return true;
  };
  // Sorting holds the selection until every catalog has been read.
  std::vector<HeldEntry> held;
  std::set<std::tuple<std::string, int32_t, std::string>> seen;
  // Standard input is read once; a later "-" finds it at its end.
  bool standardInputRead = false;

  // What one catalog's search leaves for the run.
  struct Tally {
    int64_t count = 0;
    int64_t heldAtLimit = 0;
    bool failed = false;
  };
  // Searches one catalog, writing to `to` and `messages`. Shared state (the
  // sort's and --unique's) is touched only by a serial run.
  const auto searchTarget = [&](const Target& target, QueryOutput& to, QueryOutput& messages,
                                int64_t& writtenHere, const std::function<void()>& first,
                                Tally& tally) {
    const auto note = [&](std::string_view what, std::string_view reason) {
      std::string line = kProgram;
      if (!what.empty()) line += std::string(what) + ": ";
      line += reason;
      messages.Write(ShowableName(line) + "\n");
      messages.Flush();
    };
    const auto fail = [&](std::string_view what, std::string_view reason) {
      note(what, reason);
      tally.failed = true;
    };
    // A file that cannot be read or is no catalog: said unless -s keeps it quiet.
    const auto problem = [&](std::string_view what, std::string_view reason) {
      if (!options.noFileMessages) note(what, reason);
      tally.failed = true;
    };
    CatalogSlot slot;
    slot.fileName = target.fileName;
    Platform platform(target.directory);
    platform.readsStreams = true;  // standard input, or a pipe named on the command line
    {
      InputFile probe;
      if (const DosError err = platform.OpenInput(slot.fileName, probe)) {
        problem(target.shown, std::string("cannot open: ") + DosErrorMessage(err));
        return;
      }
    }
    if (target.standardInput && environment.input != QueryInput::kFile) {
      // A pipe has no date of its own: ages count to today.
      const LocalTime now = platform.Now();
      slot.stamp.year = now.year;
      slot.stamp.month = now.month;
      slot.stamp.day = now.day;
    } else if (const DosError err = platform.Stat(slot.fileName, slot.stamp)) {
      problem(target.shown, std::string("cannot read its date: ") + DosErrorMessage(err));
      return;
    }
    slot.baseName = target.standardInput ? std::string(kStandardInputBaseName)
                                         : FileNameToCp437(BaseNameOf(slot.fileName));
    slot.dayNumber = options.asOfDay.value_or(
        DayNumber(slot.stamp.year - 1900, slot.stamp.month, slot.stamp.day));
    // A pipe cannot be read twice: only a file's first lines can tell its layout.
    std::error_code ec;
    const bool regular =
        std::filesystem::is_regular_file(Joined(target.directory, slot.fileName), ec);
    const CatalogLayout layout = options.layout.value_or(
        regular ? ProbeLayout(platform, slot.fileName) : CatalogLayout::kLong);

    int64_t& count = tally.count;
    // Whether the catalog may give another entry (-m).
    const auto more = [&] { return !options.maxCount || count < *options.maxCount; };
    SpilledLines spill;
    Scratch scratch;
    // An entry whose lines could not all be held or read back is written cut.
    const auto cut = [&](const CatalogRecord& record, const std::vector<std::string>& lines) {
      fail(target.shown, "the entry at byte " + std::to_string(spill.selected()) + " (" +
                             ExtractFields(record, lines, "").file +
                             ") is cut: " + spill.failure());
    };
    const MatchHandler onEntry = [&](const CatalogRecord& record,
                                     const std::vector<std::string>& lines) {
      if (spill.lost()) cut(record, lines);
      if (options.unique) {
        const EntryFields f = ExtractFields(record, lines, "");
        if (!seen.emplace(f.file, f.bytes, f.date).second) return true;
      }
      ++count;
      switch (options.listing) {
        case QueryListing::kQuiet:
          return false;
        case QueryListing::kNames:
          to.Write(NameLine(options.format, target.shown, encoding));
          return false;
        case QueryListing::kCount:
          return more();
        case QueryListing::kEntries:
          break;
      }
      if (options.sort != QuerySort::kNone) {
        // Sorting holds the whole selection, long entries in full.
        std::vector<std::string> all = lines;
        if (!spill.Each([&](std::string_view line) { all.emplace_back(line); })) cut(record, lines);
        held.push_back({ExtractFields(record, all, target.shown), record, all, target.shown});
        return more();
      }
      if (!emit(to, writtenHere, first, record, lines, target.shown, tally.heldAtLimit, &spill,
                scratch)) {
        cut(record, lines);
      }
      return !to.failed() && more();
    };
    CaptureCounts counts;
    QueryNeeds needs;
    needs.lines = options.listing == QueryListing::kEntries || options.unique ||
                  CriteriaReadLines(options.criteria);
    // -m stops a catalog's count at its limit: every entry is then counted.
    needs.countOnly =
        options.listing == QueryListing::kCount && !options.unique && !options.maxCount;
    if (needs.lines) needs.spill = &spill;
    if (environment.entryTextBytes != 0) needs.textBytes = environment.entryTextBytes;
    const std::string reason =
        QueryCatalog(platform, slot, options.criteria, onEntry, true, layout, &counts, needs);
    tally.heldAtLimit += counts.heldAtLimit;
    count += counts.selectedUnread;
    // As grep -q: an entry found is the answer, whatever went wrong before.
    if (options.listing == QueryListing::kQuiet && count > 0) return;
    if (!reason.empty()) {
      problem(target.shown, !regular && !options.layout
                                ? reason + " (a pipe is read as a catalog: --layout names another)"
                                : reason);
      return;
    }
    if (counts.notes > 0) {
      note(target.shown, std::to_string(counts.notes) +
                             (counts.notes == 1 ? " note that is no entry was skipped"
                                                : " notes that are no entries were skipped"));
    }
    if (options.listing == QueryListing::kCount) {
      to.Write(CountLine(options.format, target.shown, count, encoding));
    }
  };
  const auto add = [&](const Tally& tally) {
    total += tally.count;
    heldAtLimit += tally.heldAtLimit;
    if (tally.failed) failed = true;
  };

  // A later "-" reads nothing, from a pipe and a file alike, as in grep.
  std::vector<bool> exhausted(targets.size(), false);
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!targets[i].standardInput) continue;
    exhausted[i] = standardInputRead;
    standardInputRead = true;
  }
  const auto readNothing = [&](const Target& target, QueryOutput& messages, Tally& tally) {
    tally.failed = true;
    if (options.noFileMessages) return;
    messages.Write(ShowableName(std::string(kProgram) + target.shown +
                                ": not a catalog: the file is empty (standard input was "
                                "read before)") +
                   "\n");
    messages.Flush();
  };

  // Catalogs are searched at the same time where no state passes from one
  // catalog to the next: not for a sorted or --unique selection, nor for -q.
  const unsigned workers = environment.workers != 0 ? environment.workers : UsableProcessors();
  const bool parallel = workers > 1 && targets.size() > 1 && options.sort == QuerySort::kNone &&
                        !options.unique && options.listing != QueryListing::kQuiet;
  if (!parallel) {
    for (size_t i = 0; i < targets.size(); ++i) {
      Tally tally;
      if (exhausted[i]) {
        readNothing(targets[i], errors, tally);
      } else {
        searchTarget(targets[i], out, errors, written, nullptr, tally);
      }
      add(tally);
      if (options.listing == QueryListing::kQuiet && total > 0) return kQueryMatched;
      if (out.failed()) break;
    }
  } else {
    std::vector<Tally> tallies(targets.size());
    RunInOrder(
        targets.size(), workers,
        [&](size_t i, TaskSink& sink) {
          QueryOutput to([&sink](std::string_view b) { return sink.Put(TaskStream::kOut, b); },
                         out.terminal());
          QueryOutput messages(
              [&sink](std::string_view b) { return sink.Put(TaskStream::kErrors, b); }, false);
          int64_t writtenHere = 0;
          const std::function<void()> first = [&] {
            // An empty piece marks where the first entry's separator would go.
            to.Flush();
            sink.Put(TaskStream::kOut, {});
          };
          if (exhausted[i]) {
            readNothing(targets[i], messages, tallies[i]);
          } else {
            searchTarget(targets[i], to, messages, writtenHere, first, tallies[i]);
          }
          to.Flush();
          messages.Flush();
        },
        [&](size_t, TaskStream stream, std::string_view bytes) {
          if (stream == TaskStream::kErrors) {
            errors.Write(bytes);
            errors.Flush();
            return true;
          }
          if (bytes.empty()) {
            if (written++ > 0) out.Write(EntrySeparator(options.format));
            return !out.failed();
          }
          out.Write(bytes);
          return !out.failed();
        },
        [&](size_t i) { add(tallies[i]); });
  }
  if (!held.empty()) {
    Scratch scratch;
    SortHeld(held, options.sort, options.reverse);
    for (const HeldEntry& entry : held) {
      emit(out, written, nullptr, entry.record, entry.lines, entry.shown, heldAtLimit, nullptr,
           scratch);
      if (out.failed()) break;
    }
  }
  if (heldAtLimit > 0) {
    warn("",
         std::to_string(heldAtLimit) +
             (heldAtLimit == 1 ? " value too wide for its field was written as the field's limit"
                               : " values too wide for their fields were written as the "
                                 "fields' limits"));
  }
  if (options.listing == QueryListing::kCount) out.Write(TotalLine(options.format, total));
  if (!out.Flush()) {
    complain("", "cannot write the output");
    return kQueryError;
  }
  if (failed) return kQueryError;
  return total > 0 ? kQueryMatched : kQueryNoMatch;
}

}  // namespace librix
