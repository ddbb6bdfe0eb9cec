// LargeBuffer: zeros on every assignment, copies that own their bytes.
#include "platform/large_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace librix {
namespace {

bool AllZero(const LargeBuffer& b) {
  return b.view().find_first_not_of('\0') == std::string_view::npos;
}

TEST(LargeBufferTest, EveryAssignmentIsZerosAndCopiesOwnTheirBytes) {
  LargeBuffer b;
  EXPECT_EQ(b.size(), 0u);
  for (size_t size : {size_t{3538944}, size_t{108}, size_t{5000000}, size_t{0}, size_t{4096}}) {
    b.AssignZeros(size);
    ASSERT_EQ(b.size(), size);
    EXPECT_TRUE(AllZero(b)) << size;
    if (size != 0) {
      b.data()[0] = 'A';
      b.data()[size - 1] = 'Z';  // written to the last byte, zeroed by the next round
    }
  }
  LargeBuffer copy = b;
  b.data()[1] = 'B';
  EXPECT_EQ(copy.view(), std::string("A") + std::string(4094, '\0') + "Z");
  LargeBuffer moved = std::move(copy);
  EXPECT_EQ(moved.size(), 4096u);
  EXPECT_EQ(moved.view().substr(0, 2), std::string("A\0", 2));
  copy = moved;
  EXPECT_EQ(copy.view(), moved.view());
}

}  // namespace
}  // namespace librix
