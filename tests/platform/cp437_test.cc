#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace librix {
namespace {

TEST(Cp437Test, ControlBytesShowAsGlyphsNeverRaw) {
  // ESC shows as a left arrow, so a catalog can never start an escape sequence.
  EXPECT_EQ(Cp437ToUtf8Glyphs("\x1B\x18\x19\x1A\x10\x11\x7F"), "←↑↓→►◄⌂");
  EXPECT_EQ(Cp437ToUtf8Glyphs("\xFB\xF2\xF3\xC4\xC9\xBB"), "√≥≤─╔╗");
  EXPECT_EQ(Cp437ToUtf8Glyphs(std::string(1, '\0')), " ");
  EXPECT_EQ(Cp437ToUtf8Text("a\x0C\r\n\xFB"), "a\x0C\r\n√");
  EXPECT_EQ(UnicodeToCp437(U'√'), 0xFB);
  EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
}

}  // namespace
}  // namespace librix
