// Entries longer than librix-query keeps in memory: the lines beyond its
// share go to a temporary file as they are read, and the entry is written
// out from both, field by field, so that its size never sets the memory a
// run takes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "query/formatters.h"
#include "query/query_options.h"
#include "query/query_output.h"

namespace librix {

// The lines of one entry that did not fit into memory, in a temporary file
// (in $TMPDIR, or /tmp) that has no name: it goes with the process.
class SpilledLines {
 public:
  SpilledLines() = default;
  SpilledLines(const SpilledLines&) = delete;
  SpilledLines& operator=(const SpilledLines&) = delete;
  ~SpilledLines();

  // A line of the entry whose header line is at `entryOffset`; a line of
  // another entry than the last one's starts afresh.
  void Add(int64_t entryOffset, std::string_view line);
  // The entry being handed out: whether the lines held are its own.
  void Select(int64_t entryOffset) { selected_ = entryOffset; }
  int64_t selected() const { return selected_; }
  // The number of lines held for the selected entry (0: it fitted).
  int64_t lines() const { return selected_ == entry_ ? lines_ : 0; }
  // Whether some of the selected entry's lines could not be held (no
  // temporary file, or it could not be written): those are lost.
  bool lost() const { return selected_ == entry_ && !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  // Calls `take` with each line held for the selected entry, in order;
  // false (with failure() set) when they cannot be read back.
  bool Each(const std::function<void(std::string_view line)>& take);

 private:
  std::FILE* file_ = nullptr;
  int64_t entry_ = -1;
  int64_t selected_ = -2;
  int64_t lines_ = 0;
  int64_t bytes_ = 0;  // what the file holds of the entry
  std::string failure_;
};

// The lines of an entry: those in memory, then those spilled.
struct EntryLineSource {
  const std::vector<std::string>& held;
  SpilledLines& spilled;
  // Every line in order, with its number (from 1).
  bool Each(const std::function<void(size_t k, std::string_view line)>& take) const;
};

// Writes the entry as FormattedEntry would write it given all its lines (any
// format, the options' columns and -n), `heldAtLimit` as CatEntry counts it;
// `number` and `offset` are the entry's place in its catalog. A row without
// the description is written from the lines before it. The lines after them
// are read from `lines` as they are written: a row's description between the
// columns before and after it (the formatters' output for two probe
// descriptions says where), the lines of text and of a catalog after its
// head where the layout ends in them; otherwise (a layout the probes cannot
// place) the entry is read back into memory whole and written by the
// formatters. False when the spilled lines could not be read back (the entry
// is then written as far as they were).
bool WriteLongEntry(const QueryOptions& options, const CatalogRecord& record,
                    const EntryLineSource& lines, std::string_view shown, int64_t number,
                    int64_t offset, TextEncoding encoding, QueryOutput& out, int64_t& heldAtLimit);

}  // namespace librix
