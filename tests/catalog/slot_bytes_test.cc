// Copies and blanks in fixed pieces: every length a slot's text can have,
// exactly its bytes, nothing before or after them.
#include "catalog/slot_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace librix {
namespace {

TEST(SlotBytesTest, EveryLengthTouchesExactlyItsBytes) {
  std::string source;
  // Neighbouring letters differ, so a copy starting one byte off shows. The longest read, 96 bytes
  // from offset 3, ends at 99 and stays inside these 100.
  for (int i = 0; i < 100; ++i) source += static_cast<char>('A' + i % 26);
  for (size_t n = 0; n <= 96; ++n) {
    for (size_t at : {size_t{0}, size_t{1}, size_t{7}}) {
      // The dots are guard bytes: at most 7 + 96 = 103 of the 120 are written, so a stray write on
      // either side breaks the whole-string compare.
      std::string copied(120, '.');
      slot_bytes::Copy(copied.data() + at, source.data() + 3, n);
      std::string want(120, '.');
      want.replace(at, n, source.substr(3, n));
      EXPECT_EQ(copied, want) << "copy of " << n << " at " << at;

      std::string blanked(120, '.');
      slot_bytes::Blank(blanked.data() + at, n);
      EXPECT_EQ(blanked,
                std::string(at, '.') + std::string(n, ' ') + std::string(120 - at - n, '.'))
          << "blanks of " << n << " at " << at;
    }
  }
}

TEST(SlotBytesTest, AssignKeepsTheStringInPlaceOnlyAtTheSameLength) {
  for (const auto& [before, after] : std::initializer_list<std::pair<std::string, std::string>>{
           {"         ", "26-Oct-91"},
           {"  ", "12"},
           {"short", "a longer text than that"},
           {"a longer text than that", ""},
           {std::string(79, 'x'), std::string(79, 'y')}}) {
    std::string text = before;
    // Taken before the call and only compared later, never read through, since a change of length
    // may move the text to another buffer.
    const char* room = text.data();
    slot_bytes::Assign(text, after);
    EXPECT_EQ(text, after);
    // At unequal lengths the address may change or not, so only the text is checked.
    if (before.size() == after.size()) {
      EXPECT_EQ(text.data(), room) << "in place";
    }
  }
}

}  // namespace
}  // namespace librix
