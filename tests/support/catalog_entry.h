// Catalog entries for tests, their lines laid out at the columns of
// catalog/entry_layout.h: one builder for every test that writes a catalog
// or fills an entry's slots.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace librix::test {

// `n` right-aligned in `width` columns; a wider number as it is.
std::string Right(int64_t n, size_t width);

// The header line: the uploader's ID cut or padded to the "Lib:" label, the
// label, then `library` as it stands from the library column on.
std::string HeaderLine(std::string_view user, std::string_view library);
// The same with the library number right-aligned in its 3 searched columns.
std::string HeaderLine(std::string_view user, int library);

// The file line from its "Bytes:" label on: the size and the count
// right-aligned in their columns, then the date.
std::string FileFigures(int64_t size, int64_t count, std::string_view date);
// The whole file line: `name` (name, "/", transfer type) padded to the
// "Bytes:" label, then its figures.
std::string FileLine(std::string_view name, int64_t size, int64_t count, std::string_view date);

// The title and keyword lines: their labels, then the text.
std::string TitleLine(std::string_view title);
std::string KeywordLine(std::string_view keywords);

// One entry as a catalog holds it.
struct CatalogEntry {
  std::string user = "[70000,1001]";
  int library = 1;
  std::string file = "ATO68B.EXE/Bin";
  int64_t size = 133248;
  int64_t count = 3909;
  std::string date = "26-Oct-91";
  std::string title = "AUTOSIG Version 6.8b: CIS communications program";
  std::string keywords = "ATO AUTOSIG FORUM SIG AUTOMATIC MESSAGES FILES LIBRARIES";
  // The description's lines as they stand, their indent included.
  std::vector<std::string> description = {"  AUTOSIG version 6.8B executable program file.",
                                          "  Free software."};
};

// Its lines: header, file line, a blank line, title, keywords, a blank line,
// the description and the blank line after it.
std::vector<std::string> EntryLines(const CatalogEntry& e);

}  // namespace librix::test
