/*
 * Lays out catalog lines by padding and joining text to the widths in the layout constants. Static
 * assertions on those constants stop the build when a layout change would no longer fit the way
 * the pieces are joined. EntryLines strings the single-line builders together in the order of an
 * entry. The lines carry no line end, so a caller adds the one its test needs.
 */
#include "support/catalog_entry.h"

#include "catalog/entry_layout.h"

namespace librix::test {
namespace {

constexpr std::string_view kTitleLabel = "  Title   : ";
constexpr std::string_view kKeywordLabel = "  Keywords: ";

// `text` cut or padded with blanks to `width`.
std::string Padded(std::string_view text, size_t width) {
  // substr stops at the end of a short text, so one cut and one resize cover both cases.
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

std::string Right(int64_t n, size_t width) {
  const std::string digits = std::to_string(n);
  // The test keeps the unsigned subtraction from wrapping to a huge count: 133248 in width 7 gets
  // one blank, in width 4 none.
  return std::string(width > digits.size() ? width - digits.size() : 0, ' ') + digits;
}

std::string HeaderLine(std::string_view user, std::string_view library) {
  // The library text is appended straight after the label, so it lands on its column only while
  // the label ends there.
  static_assert(layout::kLibLabel.after() == layout::kLibraryColumn);
  return Padded(user, layout::kLibLabel.at()) + "Lib:" + std::string(library);
}

std::string HeaderLine(std::string_view user, int library) {
  return HeaderLine(user, Right(library, layout::kLibrarySearched.width));
}

std::string FileFigures(int64_t size, int64_t count, std::string_view date) {
  // The pieces are joined without gaps, ", Count:" being one label; the 2 is the ", " before the
  // date.
  static_assert(layout::kBytesLabel.after() == layout::kSize.first &&
                layout::kSize.after() == layout::kCountLabel.first &&
                layout::kCountLabel.after() == layout::kCount.first &&
                layout::kCount.after() + 2 == layout::kDate.first);
  return "Bytes:" + Right(size, layout::kSize.width) +
         ", Count:" + Right(count, layout::kCount.width) + ", " + std::string(date);
}

std::string FileLine(std::string_view name, int64_t size, int64_t count, std::string_view date) {
  return Padded(name, layout::kNameArea.width) + FileFigures(size, count, date);
}

std::string TitleLine(std::string_view title) {
  static_assert(kTitleLabel.size() == layout::kLabelWidth);
  return std::string(kTitleLabel) + std::string(title);
}

std::string KeywordLine(std::string_view keywords) {
  static_assert(kKeywordLabel.size() == layout::kLabelWidth);
  return std::string(kKeywordLabel) + std::string(keywords);
}

std::vector<std::string> EntryLines(const CatalogEntry& e) {
  std::vector<std::string> lines = {HeaderLine(e.user, e.library),
                                    FileLine(e.file, e.size, e.count, e.date),
                                    "",
                                    TitleLine(e.title),
                                    KeywordLine(e.keywords),
                                    ""};
  // With no description, the blank line after the keywords is followed at once by the closing one.
  for (const std::string& d : e.description) lines.push_back(d);
  lines.push_back("");
  return lines;
}

}  // namespace librix::test
