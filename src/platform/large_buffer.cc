#include "platform/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

namespace librix {
namespace {

constexpr size_t kLargePage = size_t{2} << 20;

}  // namespace

LargeBuffer::LargeBuffer(const LargeBuffer& other) {
  if (!AssignZeros(other.size_)) throw std::bad_alloc();
  if (size_ != 0) std::memcpy(data_, other.data_, size_);
}

LargeBuffer& LargeBuffer::operator=(const LargeBuffer& other) {
  if (this != &other) {
    if (!AssignZeros(other.size_)) throw std::bad_alloc();
    if (size_ != 0) std::memcpy(data_, other.data_, size_);
  }
  return *this;
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() { Release(); }

void LargeBuffer::Release() {
  if (mapped_ != 0) munmap(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
}

bool LargeBuffer::AssignZeros(size_t size) {
  if (size <= mapped_) {
    size_ = size;
    if (size_ != 0) std::memset(data_, 0, size_);
    return true;
  }
  Release();
  if (size == 0) return true;
  // Mapped with a large page's worth to spare, so that the block can start
  // on a large-page boundary.
  const size_t pages = (size + kLargePage - 1) / kLargePage * kLargePage;
  void* area =
      mmap(nullptr, pages + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area != MAP_FAILED) {
    char* start = static_cast<char*>(area);
    const size_t skip = (kLargePage - reinterpret_cast<uintptr_t>(start) % kLargePage) % kLargePage;
    if (skip != 0) munmap(start, skip);
    if (kLargePage - skip != 0) munmap(start + skip + pages, kLargePage - skip);
    data_ = start + skip;
    mapped_ = pages;
#if defined(MADV_HUGEPAGE)
    madvise(data_, mapped_, MADV_HUGEPAGE);  // a hint: without it the pages are small
#endif
  } else {
    // Under a tight memory limit the spare cannot be had: small pages, the
    // bytes asked for and no more.
    const size_t small = (size + 4095) / 4096 * 4096;
    area = mmap(nullptr, small, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) return false;
    data_ = static_cast<char*>(area);
    mapped_ = small;
  }
  size_ = size;
  // A new mapping reads as zeros: one write a small page brings every page
  // in now, zeroed by the system.
  for (size_t at = 0; at < size_; at += 4096) data_[at] = 0;
  return true;
}

}  // namespace librix
