/*
 * Converts between integers and the blank-padded text of fixed columns; FormatNumber allocates the
 * string and leaves the layout to FormatNumberInto.
 */
#include "catalog/numbers.h"

#include <algorithm>
#include <array>

namespace librix {

int32_t ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint32_t value = 0;  // unsigned, so that the wrap is defined
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') continue;
    if (c < '0' || c > '9') break;
    value = value * 10u + static_cast<uint32_t>(c - '0');
  }
  // Negating in unsigned arithmetic keeps the wrap defined: 5 becomes 4294967291, which converts
  // to -5.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

std::string NumberText(int64_t n) {
  std::string digits = n < 0 ? "-" : " ";
  // The cast comes before the negation, because the lowest int64_t has no positive counterpart to
  // negate into.
  const uint64_t magnitude = n < 0 ? 0ull - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  digits += std::to_string(magnitude);
  return digits;
}

void FormatNumberInto(std::span<char> out, int64_t n) {
  if (out.empty()) return;
  // Digits from the right, then the sign; the text that does not fit keeps
  // its last width-1 characters behind a "%".
  std::array<char, 24> text;
  size_t len = 0;
  uint64_t magnitude = n < 0 ? 0ull - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  // Runs at least once, so that 0 still gets its digit.
  do {
    text[len++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  text[len++] = n < 0 ? '-' : ' ';
  const size_t width = out.size();
  // The sign's place counts: in width 4, 123 gives " 123", but 1234 needs five characters and
  // becomes "%234", which ReadNumber would read as 0.
  if (len <= width) {
    std::fill(out.begin(), out.end() - static_cast<ptrdiff_t>(len), ' ');
    for (size_t i = 0; i < len; ++i) out[width - 1 - i] = text[i];
  } else {
    out[0] = '%';
    for (size_t i = 0; i + 1 < width; ++i) out[width - 1 - i] = text[i];
  }
}

std::string FormatNumber(int64_t n, int width) {
  if (width <= 0) return {};
  std::string text(static_cast<size_t>(width), ' ');
  FormatNumberInto(text, n);
  return text;
}

}  // namespace librix
