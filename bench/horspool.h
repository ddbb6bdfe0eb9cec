// A Horspool skip search, grep's kind of search: the benchmark's comparison
// for the engine's text finder (bench/README.md), used by no pass of the
// program.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace librix::bench {

class HorspoolFinder {
 public:
  static constexpr size_t npos = std::string_view::npos;

  // Finds `text` (copied); an empty text occurs everywhere.
  explicit HorspoolFinder(std::string_view text) : text_(text) {
    const size_t n = text_.size();
    const size_t cap = 255;
    shift_.fill(static_cast<uint8_t>(std::min(n, cap)));
    for (size_t i = 0; i + 1 < n; ++i) {
      shift_[static_cast<unsigned char>(text_[i])] = static_cast<uint8_t>(std::min(n - 1 - i, cap));
    }
  }

  // The first place at or after `from` where the whole text lies within
  // data[0, size), or npos, as TextFinder::Find.
  size_t Find(const char* data, size_t size, size_t from = 0) const {
    const size_t n = text_.size();
    if (n == 0) return from <= size ? from : npos;
    if (size < n || from > size - n) return npos;
    const size_t lastStart = size - n;
    const char last = text_[n - 1];
    for (size_t s = from; s <= lastStart;) {
      const char c = data[s + n - 1];
      if (c == last && std::memcmp(data + s, text_.data(), n - 1) == 0) return s;
      s += shift_[static_cast<unsigned char>(c)];
    }
    return npos;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::array<uint8_t, 256> shift_{};  // how far a byte under the text's end moves it
};

}  // namespace librix::bench
