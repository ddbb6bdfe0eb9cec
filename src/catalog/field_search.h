// A text looked for byte for byte in a line or in many fields of one width:
// what the matching rules, librix-query's continuation lines and the
// indexed search's keyword pre-test search with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace librix {

// Whether `text` occurs in `in`, byte for byte (as std::string_view::find).
bool TextOccurs(std::string_view text, std::string_view in);

// One text looked for in many fields of the same width, such as the keyword
// field of every index record. The work that depends on the text alone is done
// once: two of its bytes, the rarest in catalog text (RarestPlaces), are
// compared at every starting place of a field 16 at a time (32 where the
// processor has AVX2), and only a field where both fit is searched in full.
class FieldSearch {
 public:
  // `text` must outlive the search.
  FieldSearch(std::string_view text, size_t width);
  // Whether the text occurs in the `width` bytes at `field` (as TextOccurs).
  bool Occurs(const char* field) const;
  // The first k in [0, count) whose field, at first + k * stride, holds the
  // text; `count` when none does.
  int32_t FirstIn(const char* first, size_t stride, int32_t count) const;

 private:
  template <size_t Blocks>
  int32_t FirstInBlocks(const char* first, size_t stride, int32_t count) const;
  bool Filtered(const char* field) const;

  std::string_view text_;
  size_t width_;
  bool filtered_ = false;     // the block compares apply: 2 <= length, 16 starting places
  size_t at1_ = 0, at2_ = 0;  // the two bytes compared, as places in the text
  size_t blocks_ = 0;
  std::array<size_t, 8> starts_{};  // the first starting place of each block
  // The same in blocks of 32 places, where the processor has 32-byte compares.
  size_t wideBlocks_ = 0;  // 0: not used
  std::array<size_t, 4> wideStarts_{};
};

}  // namespace librix
