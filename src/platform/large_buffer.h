// A large block of memory that is read end to end many times, such as the
// in-memory index: it asks the system for large pages, so that a pass over it
// is not slowed by page-table walks, and is touched in full when it is made,
// so that no later pass pays for the first use of its pages.
#pragma once

#include <cstddef>
#include <string_view>

namespace librix {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  LargeBuffer(const LargeBuffer& other);
  LargeBuffer& operator=(const LargeBuffer& other);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  ~LargeBuffer();

  // `size` zero bytes; what it held before is gone. False, and nothing
  // held, when the system does not grant the memory.
  bool AssignZeros(size_t size);

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data_, size_); }

 private:
  void Release();

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t mapped_ = 0;  // bytes mapped, a whole number of pages; 0 when none
};

}  // namespace librix
