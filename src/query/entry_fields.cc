/*
 * Cuts a catalog entry's text lines into fields, first as views, then as the strings that an
 * export or a rewritten entry needs. ViewPieces does the cutting, and both PiecesOf and
 * ExtractFieldsInto build on it, so the two outputs agree on where a field begins and ends.
 * Numbers come from the record and its slots, texts from the entry's lines. Where the keyword
 * lines stop and the description starts is decided by ContinuesKeywords and IsBlank, which the
 * whole-entry functions share with the line-by-line EntryLinePlaces.
 */
#include "query/entry_fields.h"

#include <algorithm>
#include <array>

#include "catalog/entry_layout.h"
#include "catalog/numbers.h"

namespace librix {
namespace {

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return TrimRight(text.substr(first));
}

// The bounds test matters because substr throws when the position lies past the end, as it would
// for a line shorter than its label.
std::string_view From(std::string_view text, size_t pos) {
  return pos < text.size() ? text.substr(pos) : std::string_view{};
}

bool IsBlank(std::string_view line) { return Trim(line).empty(); }

// Line k (from 1) of the entry; empty beyond its end.
std::string_view LineOf(const std::vector<std::string>& lines, size_t k) {
  return k >= 1 && k <= lines.size() ? std::string_view(lines[k - 1]) : std::string_view{};
}

}  // namespace

std::string_view TrimRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

// Checks the shape, then the month, then the calendar, and gives "" at the first failure.
// "26-Oct-91" becomes "1991-10-26" and " 5-Oct-91" becomes "1991-10-05"; text after the ninth
// character is not looked at.
std::string IsoDate(std::string_view dateText) {
  constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // February stands at 29 here; the test of `leap` below takes that day away in common years.
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (dateText.size() < 9 || dateText[2] != '-' || dateText[6] != '-') return "";
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The day may stand with a blank before it (" 5-Oct-91"); the year is two digits.
  if (!digit(dateText[1]) || !(digit(dateText[0]) || dateText[0] == ' ')) return "";
  if (!digit(dateText[7]) || !digit(dateText[8])) return "";
  std::array<char, 3> month{};
  for (size_t i = 0; i < 3; ++i) {
    const char c = dateText[3 + i];
    // Folds ASCII letters by hand, so the result does not depend on the locale.
    month[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const std::string_view name(month.data(), month.size());
  const auto found = std::find(kMonths.begin(), kMonths.end(), name);
  if (found == kMonths.end()) return "";
  const int m = static_cast<int>(found - kMonths.begin()) + 1;
  const int day = (dateText[0] == ' ' ? 0 : dateText[0] - '0') * 10 + (dateText[1] - '0');
  const int year = 1900 + (dateText[7] - '0') * 10 + (dateText[8] - '0');
  const bool leap = year % 4 == 0 && year != 1900;  // 1901 to 1999: every fourth year
  // "29-Feb-92" passes, while "29-Feb-91" and "29-Feb-00" (1900, no leap year) do not. The lookup
  // m - 1 is in range because the month was found in the table.
  if (day < 1 || day > kDays[m - 1] || (m == 2 && day == 29 && !leap)) return "";
  const std::array<char, 10> iso = {'1',
                                    '9',
                                    static_cast<char>('0' + year / 10 % 10),
                                    static_cast<char>('0' + year % 10),
                                    '-',
                                    static_cast<char>('0' + m / 10),
                                    static_cast<char>('0' + m % 10),
                                    '-',
                                    static_cast<char>('0' + day / 10),
                                    static_cast<char>('0' + day % 10)};
  return std::string(iso.data(), iso.size());
}

namespace {

// Whether a line after the keyword line continues it: indented at least as
// far as the label reaches, with text beyond that.
bool ContinuesKeywords(std::string_view line) {
  // The blank test has to stay: for a blank line find_first_not_of gives npos, which would pass
  // the indent comparison as a huge number.
  return !IsBlank(line) && line.size() > layout::kContinuationIndent &&
         line.find_first_not_of(' ') >= layout::kContinuationIndent;
}

}  // namespace

// Counts only an unbroken run, so an indented line after a blank or less indented one belongs to
// the description. An entry that ends before the first continuation line gives 0.
size_t KeywordContinuationCount(const std::vector<std::string>& entryLines) {
  size_t count = 0;
  for (size_t k = layout::kFirstContinuationLine; k <= entryLines.size(); ++k, ++count) {
    if (!ContinuesKeywords(entryLines[k - 1])) break;
  }
  return count;
}

// Keeps just the line number and the last place, so it must see every line in order, and a new
// entry needs a new object. Once a gap or the description has begun, the state no longer allows a
// continuation, however far a line is indented.
EntryLinePlaces::Place EntryLinePlaces::Next(std::string_view line) {
  ++line_;
  if (line_ < static_cast<size_t>(layout::kFirstContinuationLine)) return last_ = Place::kHead;
  if ((last_ == Place::kHead || last_ == Place::kContinuation) && ContinuesKeywords(line)) {
    return last_ = Place::kContinuation;
  }
  // A blank line is a gap only before the description; inside it, it counts as description,
  // including any at the entry's end, which ViewPieces drops.
  if (last_ != Place::kDescription && IsBlank(line)) return last_ = Place::kGap;
  return last_ = Place::kDescription;
}

std::vector<std::string_view> KeywordContinuations(const std::vector<std::string>& entryLines) {
  const size_t count = KeywordContinuationCount(entryLines);
  std::vector<std::string_view> lines;
  lines.reserve(count);
  for (size_t j = 0; j < count; ++j) {
    lines.emplace_back(entryLines[layout::kFirstContinuationLine - 1 + j]);
  }
  return lines;
}

std::string_view TitleText(std::string_view titleLine) {
  return Trim(From(titleLine, layout::kLabelWidth));
}

std::string_view TitleOf(const std::vector<std::string>& entryLines) {
  return TitleText(LineOf(entryLines, layout::kTitleLine));
}

// The result can lie past the last line, so compare it with the number of lines before using it as
// an index.
size_t DescriptionStart(const std::vector<std::string>& entryLines) {
  size_t k = layout::kFirstContinuationLine + KeywordContinuationCount(entryLines);
  while (k <= entryLines.size() && IsBlank(entryLines[k - 1])) ++k;
  return k;
}

std::string_view DescriptionText(std::string_view line) {
  line = TrimRight(line);
  // Only the fixed indent is removed: deeper text keeps its extra blanks, and a line indented less
  // is left with the blanks it has.
  if (line.size() >= layout::kDescriptionIndent &&
      line.find_first_not_of(' ') >= layout::kDescriptionIndent) {
    line.remove_prefix(layout::kDescriptionIndent);
  }
  return line;
}

// The date is passed on untrimmed, so that a leading blank in the day column survives;
// ExtractFieldsInto trims it instead.
EntryPieces PiecesOf(const CatalogRecord& record, const std::vector<std::string>& entryLines) {
  EntryViews v;
  ViewPieces(record, entryLines, v);
  EntryPieces p;
  p.library = record.libraryNumber;
  p.date = record.dateText;
  p.size = v.size;
  p.count = v.count;
  p.user = v.user;
  p.name = v.name;
  p.type = v.type;
  p.title = v.title;
  p.keywords.assign(v.keywords.begin(), v.keywords.end());
  p.description.assign(v.description.begin(), v.description.end());
  return p;
}

// Overwrites every member of `p`, so one object can serve entry after entry. The text views point
// into `entryLines`, which must outlive them unchanged.
void ViewPieces(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                EntryViews& p) {
  const std::string& slot2 = record.Slot(layout::kFileLine);
  p.size = ReadNumber(layout::kSize.Of(slot2));
  p.count = ReadNumber(layout::kCount.Of(slot2));

  // "[70000,1001]" in the 13-character user-ID field.
  std::string_view user = Trim(layout::kUserId.Of(LineOf(entryLines, layout::kHeaderLine)));
  // Each bracket is optional: "[70000,1001]" gives "70000,1001", and an ID without brackets passes
  // through whole.
  if (user.starts_with('[')) user.remove_prefix(1);
  if (const size_t close = user.find(']'); close != std::string_view::npos)
    user = user.substr(0, close);
  p.user = Trim(user);

  // "ATO68B.EXE/Bin  Bytes: ...": the name before the "/", the type after it
  // up to the blanks or the end of the name area ("TAPCIS64.EXE/Bin" fills it
  // up to "Bytes:"); a line without "/" has only its first 10 characters as name.
  const std::string_view fileLine = LineOf(entryLines, layout::kFileLine);
  if (const size_t slash = fileLine.find('/'); slash != std::string_view::npos) {
    p.name = Trim(fileLine.substr(0, slash));
    std::string_view rest = fileLine.substr(slash + 1);
    // Without this cut a type that touches "Bytes:" would swallow it, as no blank separates them.
    // The condition keeps the unsigned subtraction from wrapping when the slash stands beyond the
    // name area.
    if (slash < layout::kNameArea.width) rest = rest.substr(0, layout::kNameArea.width - slash - 1);
    p.type = rest.substr(0, rest.find(' '));
  } else {
    p.name = Trim(fileLine.substr(0, layout::kFileNameWidth));
    p.type = {};
  }

  p.title = TitleOf(entryLines);

  // The keyword line, then its continuation lines.
  p.keywords.clear();
  // Pushed even when empty, so the first element is the keyword line's own text and the
  // continuations follow it.
  p.keywords.push_back(Trim(From(LineOf(entryLines, layout::kKeywordLine), layout::kLabelWidth)));
  const size_t continuations = KeywordContinuationCount(entryLines);
  for (size_t j = 0; j < continuations; ++j) {
    p.keywords.push_back(Trim(entryLines[layout::kFirstContinuationLine - 1 + j]));
  }

  // The description: the lines after the blank line, without their 2-blank
  // indent; blank lines inside it kept, those at its ends dropped.
  const size_t k = DescriptionStart(entryLines);
  // Stops at line k at the latest, since that line is not blank if it exists; with no description
  // `end` starts below k and nothing is added.
  size_t end = entryLines.size();
  while (end >= k && IsBlank(entryLines[end - 1])) --end;
  p.description.clear();
  for (size_t j = k; j <= end; ++j) p.description.push_back(DescriptionText(entryLines[j - 1]));
}

EntryFields ExtractFields(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                          std::string_view catalog) {
  EntryFields f;
  EntryViews v;
  ExtractFieldsInto(record, entryLines, catalog, f, v);
  return f;
}

// Leaves f.entry and f.offset as they were, so a caller that reuses `f` has to set them itself.
// The strings in `f` are copies and outlast the views in `p`.
void ExtractFieldsInto(const CatalogRecord& record, const std::vector<std::string>& entryLines,
                       std::string_view catalog, EntryFields& f, EntryViews& p) {
  ViewPieces(record, entryLines, p);
  f.catalog = catalog;
  f.library = record.libraryNumber;
  f.date = Trim(record.dateText);
  f.dateIso = IsoDate(record.dateText);
  f.weeks = record.weeksOld;
  // Caps the average at 32767; 40000 in the record comes out as 32767.
  f.avgPerWeek = std::min<int32_t>(record.avgPerWeek, 32767);
  f.bytes = static_cast<int32_t>(p.size);
  f.count = static_cast<int32_t>(p.count);
  f.user = p.user;
  f.file = p.name;
  f.type = p.type;
  f.title = p.title;
  f.keywords.clear();
  f.description.clear();
  for (std::string_view line : p.keywords) {
    // An empty keyword line adds no blank: "", "GAMES", "CHESS" gives "GAMES CHESS".
    if (!f.keywords.empty() && !line.empty()) f.keywords += ' ';
    f.keywords += line;
  }
  for (size_t j = 0; j < p.description.size(); ++j) {
    // Tests the index rather than the text so far, so that blank lines inside the description
    // survive: "A", "", "B" gives "A\n\nB".
    if (j > 0) f.description += '\n';
    f.description += p.description[j];
  }
}

}  // namespace librix
