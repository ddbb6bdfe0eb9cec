// One line of bytes held whole, cut by the line reader's rule: a CR, an LF
// or a CR LF ends it, wherever it falls among the blocks compared at once.
#include "catalog/line_ends.h"

#include <gtest/gtest.h>

#include <string>

namespace librix {
namespace {

TEST(LineEndsTest, NextLineFindsTheEndAtEveryPlace) {
  // Texts of 0 to 70 bytes from several starting places, with no line end,
  // or a CR, an LF, a CR LF or an LF CR right after the text; a CR as the
  // last byte of all.
  for (const std::string end : {"", "\r", "\n", "\r\n", "\n\r"}) {
    for (size_t length = 0; length <= 70; ++length) {
      for (size_t from : {size_t{0}, size_t{1}, size_t{5}, size_t{16}}) {
        const std::string bytes = std::string(from, '[') + std::string(length, 'x') + end + "tail";
        const line_ends::LineSpan line = line_ends::NextLine(bytes, from);
        const std::string how = "length " + std::to_string(length) + " from " +
                                std::to_string(from) + " end " + std::to_string(end.size());
        if (end.empty()) {
          EXPECT_EQ(line.end, bytes.size()) << how;
          EXPECT_EQ(line.next, bytes.size()) << how;
          continue;
        }
        EXPECT_EQ(line.end, from + length) << how;
        EXPECT_EQ(line.next, from + length + (end == "\r\n" ? 2 : 1)) << how;
      }
    }
  }
  const std::string lastCr = std::string(31, 'x') + "\r";
  EXPECT_EQ(line_ends::NextLine(lastCr, 0).end, 31u);
  EXPECT_EQ(line_ends::NextLine(lastCr, 0).next, 32u);
}

}  // namespace
}  // namespace librix
