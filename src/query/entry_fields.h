// The fields of one catalog entry as the export formats give them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_record.h"
#include "catalog/entry_writer.h"

namespace librix {

struct EntryFields {
  std::string catalog;  // the catalog file as named or found
  int64_t entry = 0;    // its number in the catalog, 1 for the first
  int64_t offset = 0;   // the byte offset of its header line in the catalog
  int32_t library = 0;
  std::string file;     // the file name, before the "/"
  std::string type;     // the transfer type, after the "/"
  std::string user;     // the uploader's ID, without its brackets
  std::string date;     // as the catalog writes it, e.g. "26-Oct-91"
  std::string dateIso;  // the same date as "1991-10-26"; empty when it is no real date
  int32_t bytes = 0;
  int32_t count = 0;
  int32_t weeks = 0;
  int32_t avgPerWeek = 0;
  std::string title;
  std::string keywords;     // every keyword line, joined by one blank
  std::string description;  // its lines without their indent, joined by "\n"
};

// The fields of a finished, decorated entry. Numbers come from the record, as
// the matching reads them; texts from `entryLines`, the entry's own lines in
// full (the slots keep only 79 characters and 14 lines).
EntryFields ExtractFields(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                          std::string_view catalog);

// The same into `f`, with `views` as room for the step between: a run that
// keeps both from entry to entry allocates little per entry.
struct EntryViews;
void ExtractFieldsInto(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                       std::string_view catalog, EntryFields& f, EntryViews& views);

// The same fields as the entry's lines hold them, ready to be written out
// again (entry_writer.h): the date as its 9 columns stand, the keyword line
// and each continuation line apart.
EntryPieces PiecesOf(const CatalogRecord& record, const std::vector<std::string>& entryLines);

// The pieces PiecesOf takes from an entry's lines, as views into those lines
// (valid while they are), with the numbers of its file line.
struct EntryViews {
  int64_t size = 0;
  int64_t count = 0;
  std::string_view user, name, type, title;
  std::vector<std::string_view> keywords;     // the keyword line's text, then each continuation's
  std::vector<std::string_view> description;  // without their indent
};
void ViewPieces(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                EntryViews& views);

// The date of an entry's 9 date columns ("26-Oct-91", the month in any
// letter case, the two-digit year the years since 1900 as for ages) as
// YYYY-MM-DD; empty when the columns hold no real date.
std::string IsoDate(std::string_view dateText);

// The continuation lines of an entry's keyword line (the lines after it that
// are indented at least as far as its label reaches and hold text beyond
// that), up to the first other line.
std::vector<std::string_view> KeywordContinuations(const std::vector<std::string>& entryLines);

// How many continuation lines follow the keyword line (as KeywordContinuations).
size_t KeywordContinuationCount(const std::vector<std::string>& entryLines);

// The title as the export gives it: line 4 after its label, without blanks at
// either end.
std::string_view TitleOf(const std::vector<std::string>& entryLines);

// The number (from 1) of the entry's first description line: the first line
// after the keyword lines that is not blank; beyond the lines when there is none.
size_t DescriptionStart(const std::vector<std::string>& entryLines);

// A description line as the export gives it: without its indent of 2 blanks
// and its trailing blanks.
std::string_view DescriptionText(std::string_view line);

// The title as TitleOf gives it, of the entry's title line.
std::string_view TitleText(std::string_view titleLine);

// What the lines of an entry are, told one line at a time from its first, by
// the rules of KeywordContinuationCount and DescriptionStart: for an entry
// whose lines are not all held.
class EntryLinePlaces {
 public:
  enum class Place {
    kHead,          // the lines up to the keyword line
    kContinuation,  // a continuation of the keyword line
    kGap,           // a blank line between the keyword lines and the description
    kDescription,   // the first description line and every line after it
  };
  // The place of the entry's next line.
  Place Next(std::string_view line);
  // The number (from 1) of the line Next was told last.
  size_t line() const { return line_; }

 private:
  size_t line_ = 0;
  Place last_ = Place::kHead;
};

// The text without its trailing blanks.
std::string_view TrimRight(std::string_view text);

}  // namespace librix
