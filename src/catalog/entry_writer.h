// An entry's fields written out in the catalog's own layout (entry_layout.h):
// the lines a catalog holds for it, which the entry cursor reads back into
// the same fields.
//
//   [ppn]           Lib:  n        the uploader's ID in brackets; "[]" for none
//   NAME/Type       Bytes: nnnnnnn, Count: nnnnn, DD-Mon-YY
//   (blank)
//     Title   : title
//     Keywords: the keyword line
//               each continuation line
//   (blank, when a description follows)
//     each description line, indented 2
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace librix {

struct EntryPieces {
  std::string user;  // the uploader's ID without brackets; empty: none
  int32_t library = 0;
  std::string name;  // the file name, before the "/"
  std::string type;  // the transfer type, after the "/"; empty: none
  int64_t size = 0;
  int64_t count = 0;
  std::string date;  // the 9 date columns as they stand ("26-Oct-91")
  std::string title;
  // The keyword line's text, then each continuation line's (trimmed).
  std::vector<std::string> keywords;
  // The description's lines without their indent; "" for a blank line inside it.
  std::vector<std::string> description;
};

struct LaidOutEntry {
  std::vector<std::string> lines;  // without line ends, trailing blanks dropped
  // Values too wide for their columns, written as the most the columns
  // hold (a size held at 9999999, a name cut to its area): none is ever
  // allowed to move a column.
  int heldAtLimit = 0;
};

// The entry's lines. The fields read back from them (the uploader's ID, the
// library, name, type, size, count, date columns, title, the keywords joined
// by one blank, the description lines) are the pieces', except where a value
// was held at its limit. A keyword line longer than its columns is broken at
// a single blank into continuation lines, which joins back to the same text.
LaidOutEntry LayOutEntry(const EntryPieces& pieces);

}  // namespace librix
